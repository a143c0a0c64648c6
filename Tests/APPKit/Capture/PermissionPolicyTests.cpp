#include "APPKit/Capture/PermissionPolicy.h"

#include <gtest/gtest.h>

namespace {

using namespace Capture;

TEST(PermissionPolicy, JudgesEachCombinationOfFacts)
{
    struct Case { AccessibilityFacts facts; PermissionState state; };
    for (const Case &c : {Case{{false, true, false}, PermissionState::granted},
                          Case{{false, true, true}, PermissionState::granted},
                          Case{{true, false, false}, PermissionState::grantedPendingRelaunch},
                          Case{{true, false, true}, PermissionState::denied},
                          Case{{false, false, false}, PermissionState::denied}})
        EXPECT_EQ(PermissionPolicy::accessibility(c.facts), c.state)
            << c.facts.axTrusted << c.facts.tapWorks << c.facts.tapDead;

    EXPECT_EQ(PermissionPolicy::fullDisk({true, false}), PermissionState::granted);
    EXPECT_EQ(PermissionPolicy::fullDisk({false, true}), PermissionState::granted);
    EXPECT_EQ(PermissionPolicy::fullDisk({false, false}), PermissionState::denied);

    EXPECT_FALSE(isSatisfied(PermissionState::grantedPendingRelaunch));
    EXPECT_TRUE(isSatisfied(PermissionState::granted));
    EXPECT_EQ(analyticsText(PermissionState::grantedPendingRelaunch), "granted_pending_relaunch");
}

} // namespace
