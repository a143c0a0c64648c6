#include "Platform/KeyEvents.h"

namespace Platform {

// The portal backend lands next; until then no session watch is made.
std::unique_ptr<KeyEvents> makePortalKeyEvents(Support::UserDefaults &)
{
    return nullptr;
}

} // namespace Platform
