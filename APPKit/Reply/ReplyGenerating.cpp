#include "APPKit/Reply/ReplyGenerating.h"

#include "APPKit/Support/OptionalText.h"

namespace Reply {

bool operator==(const ReplyGeneratorReadiness &a, const ReplyGeneratorReadiness &b)
{
    return Support::Text::canonicallyEqual(a.unavailableReason, b.unavailableReason);
}

} // namespace Reply
