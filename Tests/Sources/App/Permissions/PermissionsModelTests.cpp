#include "Sources/App/PermissionsModel.h"

#include "Platform/Fake/RecordingAnalyticsClient.h"

#include <gtest/gtest.h>

using Capture::PermissionState;
using Platform::RecordingAnalyticsClient;
using Input = Platform::Permissions::InputMonitoring;

namespace {

class PermissionsModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        analytics = RecordingAnalyticsClient::install();
        model.probes.micStatus = [this] { return mic; };
        model.probes.accessibilityFacts = [this] { return Capture::AccessibilityFacts{trusted, tapWorks, false}; };
        model.probes.fullDiskFacts = [this] { return disk; };
        model.probes.inputMonitoring = [this] { return input; };
        model.probes.requestMicrophone = [this] { return micAnswer; };
        model.probes.enableAccessibility = [this] { trusted = true; return true; };
        model.actions.openPermissionsSettings = [this] { ++sectionOpened; };
    }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    // The "permission_state" events as "permission=state".
    QStringList states() const
    {
        QStringList out;
        for (const auto &e : analytics->sent())
            if (e.name == "permission_state")
                out << std::get<QString>(e.properties.at("permission")) + "=" + std::get<QString>(e.properties.at("state"));
        return out;
    }

    std::shared_ptr<RecordingAnalyticsClient> analytics;
    PermissionsModel model;
    PermissionsModel::MicStatus mic = PermissionsModel::MicStatus::authorised;
    bool trusted = true, tapWorks = false, micAnswer = false;
    Capture::FullDiskFacts disk{false, true}; // no Messages database
    Input input = Input::granted;
    int sectionOpened = 0;
};

TEST_F(PermissionsModelTest, TrustWaitsForTheWatcherAndOnlyChangesAreReported)
{
    model.start();
    EXPECT_EQ(model.accessibility(), PermissionState::grantedPendingRelaunch);
    EXPECT_EQ(model.fullDisk(), PermissionState::granted);
    EXPECT_EQ(states(), (QStringList{"microphone=granted", "accessibility=granted_pending_relaunch",
                                     "input_monitoring=granted", "full_disk=granted"}));

    model.refresh(); // nothing changed: nothing recorded
    EXPECT_EQ(states().size(), 4);

    tapWorks = true;
    model.refresh();
    EXPECT_EQ(model.accessibility(), PermissionState::granted);
    EXPECT_EQ(states().mid(4), QStringList{"accessibility=granted"});

    model.start(); // a second start adds no second observer
    EXPECT_TRUE(model.isObservingActivation());
}

TEST_F(PermissionsModelTest, ProbeAnswersMapToStates)
{
    mic = PermissionsModel::MicStatus::denied;
    input = Input::denied;
    disk = {false, false}; // a database that can't be read
    trusted = false;
    model.refresh();
    EXPECT_EQ(model.microphone(), PermissionState::denied);
    EXPECT_EQ(model.fullDisk(), PermissionState::denied);
    EXPECT_EQ(model.accessibility(), PermissionState::denied);
    EXPECT_TRUE(states().contains("input_monitoring=denied"));

    input = Input::unknown;
    model.refresh();
    EXPECT_TRUE(states().contains("input_monitoring=granted"));
}

TEST_F(PermissionsModelTest, MicrophoneRequestAnswersFromTheProbe)
{
    mic = PermissionsModel::MicStatus::notDetermined;
    model.refresh();
    model.requestMicrophone();
    EXPECT_TRUE(model.micPromptSpent());
    EXPECT_EQ(model.microphone(), PermissionState::denied);
    QStringList actions;
    for (const auto &e : analytics->sent())
        if (e.name == "permission_action")
            actions << std::get<QString>(e.properties.at("outcome"));
    EXPECT_EQ(actions, (QStringList{"requested", "denied"}));
    EXPECT_EQ(states().last(), "microphone=denied");
}

TEST_F(PermissionsModelTest, AllowSwitchesAccessibilityOnAndTheOthersOpenOurSettings)
{
    trusted = false;
    model.refresh();
    model.openAccessibilitySettings();
    EXPECT_TRUE(trusted);
    EXPECT_EQ(model.accessibility(), PermissionState::grantedPendingRelaunch);
    EXPECT_EQ(sectionOpened, 0);

    model.openMicrophoneSettings();
    model.openInputMonitoringSettings();
    model.openFullDiskSettings();
    EXPECT_EQ(sectionOpened, 3);
}

TEST_F(PermissionsModelTest, RelaunchStopsListeningFirstAndListensAgainWhenItFails)
{
    QStringList steps;
    std::optional<QString> startError;
    model.actions.stopListening = [&] { steps << "stop"; };
    model.actions.startNewInstance = [&] { steps << "start"; return startError; };
    model.actions.listenAgain = [&] { steps << "listen"; };
    model.actions.quit = [&] { steps << "quit"; };

    model.relaunch();
    EXPECT_EQ(steps, (QStringList{"stop", "start", "quit"}));

    steps.clear();
    startError = QStringLiteral("no such file");
    model.relaunch();
    EXPECT_EQ(steps, (QStringList{"stop", "start", "listen"}));
    EXPECT_EQ(analytics->sentNames().last(), "failure");
    EXPECT_EQ(std::get<QString>(analytics->sent().back().properties.at("kind")), "relaunch_failed");
}

} // namespace
