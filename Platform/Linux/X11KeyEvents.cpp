#include "Platform/KeyEvents.h"

namespace Platform {

// The X11 backend lands next; until then no session watch is made.
std::unique_ptr<KeyEvents> makeX11KeyEvents(Support::UserDefaults &)
{
    return nullptr;
}

} // namespace Platform
