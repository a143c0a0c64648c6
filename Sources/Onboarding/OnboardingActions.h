#pragma once
// Effects of the tour's buttons that reach past the tour itself.

#include <functional>

class AppSettings;

namespace Onboarding {

// "Use cloud replies": switches replies to the cloud, records the choice and
// asks the reply engine to probe its readiness again.
void useCloudReplies(AppSettings &settings, const std::function<void()> &startReplies);

} // namespace Onboarding
