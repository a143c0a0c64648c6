// The application model with the watcher of reply surfaces it builds for the
// desktop (the real observer over the model's five-row table) and the real
// planning of a confirmed reply's meeting. The desktop under it is a fake
// workspace and a fake, trusted accessibility layer with no windows.
#include "Tests/Support/AppModelFixture.h"

#include "Platform/Capabilities.h"
#include "Platform/Fake/FakeAccessibility.h"
#include "Platform/Fake/FakeWorkspace.h"
#include "Sources/Reply/ReplySurfaceObserver.h"
#include "Tests/Support/QtPrinters.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using TestSupport::AppModelFixture;

namespace {

const QString messagesID = QStringLiteral("com.apple.MobileSMS");

QString stage()
{
    return Support::UserDefaults::standard().object(Reply::ReplySurfaceObserver::stageKey).toString();
}

class ReplySurfacesTest : public ::testing::Test {
protected:
    AppModelFixture f;
    Platform::FakeWorkspace workspace;
    std::shared_ptr<Platform::FakeAccessibility> accessibility =
        std::make_shared<Platform::FakeAccessibility>(QJsonObject{});
    AppModel *model = nullptr;

    void SetUp() override
    {
        f.backend.info.set(QJsonObject{{"APPAPIBaseURL", f.backend.backend.baseURL().toString()},
                                       {"APPSpeechStreamingURL", "ws://127.0.0.1:9/v3/ws"},
                                       {"APPReplyLayerDefaultEnabled", true}});
        Platform::Workspace::setShared(&workspace);
        Platform::Accessibility::setShared(accessibility);
        workspace.frontmost = Platform::RunningApplication{311, messagesID, QStringLiteral("Messages"), {}, {}};

        const AppModel::Environment live = AppModel::Environment::live();
        auto env = f.environment();
        env.makeReplySurfaces = live.makeReplySurfaces;
        env.planConfirmedEvent = live.planConfirmedEvent;
        f.model = std::make_unique<AppModel>(env);
        model = f.model.get();
        model->permissions.probes.micStatus = [] { return PermissionsModel::MicStatus::authorised; };
        model->permissions.probes.fullDiskFacts = [] { return Capture::FullDiskFacts{false, false}; };
        model->start();
        AppModelFixture::waitFor([this] { return !model->notesSync.isOperationInProgress(); });
    }
    void TearDown() override
    {
        // The watcher goes with the model, before the desktop it reads.
        AppModelFixture::waitFor([this] { return !model->notesSync.isOperationInProgress(); });
        f.model.reset();
        Platform::Capabilities::shared().clearOverrides();
        Platform::Accessibility::setShared(nullptr);
        Platform::Workspace::setShared(nullptr);
    }
};

TEST_F(ReplySurfacesTest, MessagesInFrontIsNeverACandidateWithoutNativeMessagesReplies)
{
    ASSERT_TRUE(dynamic_cast<Reply::ReplySurfaceObserver *>(model->replySurfaces()));
    ASSERT_TRUE(model->settings.replyMessagesEnabled());
    // The first pass ran at start, with replies, the reply layer and the
    // Messages gate all on.
    EXPECT_EQ(stage(), "no-candidate:" + messagesID);

    // The capability alone kept it out: given it, the same pass tries the
    // Messages window (which this desktop doesn't have).
    Platform::Capabilities::shared().setOverride(Platform::Capability::nativeMessagesReplies, true);
    workspace.setFrontmost(workspace.frontmost);
    EXPECT_TRUE(AppModelFixture::waitFor([] { return stage() == "capture-failed:messages-native-v1"; })) << stage().toStdString();
}

TEST_F(ReplySurfacesTest, AnAccountChangeResetsGmailHistoryAfterGoogleCalendar)
{
    QStringList resets;
    QObject::connect(&model->googleCalendar, &GoogleCalendarService::stateChanged, [&] {
        if (model->googleCalendar.state().kind == GoogleCalendarService::State::Kind::unknown)
            resets.append("google");
    });
    QObject::connect(&model->gmailHistory, &Reply::GmailHistoryService::stateChanged, [&] {
        if (model->gmailHistory.state().kind == Reply::GmailHistoryService::State::Kind::unknown)
            resets.append("gmail");
    });
    for (const char *status : {"api/google/status", "api/gmail/status"})
        f.backend.backend.on(status, [](const TestSupport::StubBackend::Request &) {
            return TestSupport::StubBackend::Answer::json(200, QJsonObject{{"configured", true}, {"connected", true}});
        });
    model->googleCalendar.refreshStatus();
    model->gmailHistory.refreshStatus();
    ASSERT_TRUE(AppModelFixture::waitFor([this] {
        return model->googleCalendar.state().kind == GoogleCalendarService::State::Kind::connected
            && model->gmailHistory.state().kind == Reply::GmailHistoryService::State::Kind::connected;
    }));
    model->account.onAccountChanged();
    EXPECT_EQ(resets.mid(0, 2), (QStringList{"google", "gmail"}));
}

// Asked on Tuesday 2 June 2026 for tomorrow at 3pm; the reply rested on the
// verified slot Wednesday 3 June 15:00–15:30 UTC.
TEST_F(ReplySurfacesTest, AConfirmedReplyThatTookTheVerifiedSlotPlacesAndShowsTheMeeting)
{
    Reply::ReplyContext context;
    context.owner = {"com.google.Chrome", "window", "conversation", "composer"};
    context.source = {"LinkedIn", "com.google.Chrome", "linkedin-chrome-v1", std::nullopt,
                      QUrl("https://www.linkedin.com/messaging/thread/2-abc/")};
    context.turns = {{QUuid::createUuid(), Reply::ReplySpeaker::counterpart,
                      "Can we meet for the design review tomorrow at 3pm?"}};
    const QDateTime start = AppModelFixture::utc(2026, 6, 3, 15);
    context.facts = {{"slot", Reply::ReplyFactKind::availability, "Verified open slot.", "Local calendar",
                      AppModelFixture::utc(2026, 6, 2, 10), true,
                      Reply::ReplyAvailabilityWindow{start, start.addSecs(1800), "UTC"}}};
    context.capturedAt = AppModelFixture::utc(2026, 6, 2, 10);
    Reply::ReplySuggestion suggestion;
    suggestion.id = QUuid::createUuid();
    suggestion.owner = context.owner;
    suggestion.text = "3pm works";
    suggestion.factIDs = {"slot"};
    Reply::ReplySurfaceObserving *observer = model->replySurfaces();
    ASSERT_TRUE(observer && observer->onConfirmedSend);

    // A send that names no time places nothing.
    observer->onConfirmedSend(suggestion, context, "Sounds good");
    EXPECT_TRUE(f.calendarStore->allEvents().isEmpty());
    EXPECT_FALSE(model->hudState().as<HUDState::CalendarEvent>());

    observer->onConfirmedSend(suggestion, context, "3pm works");
    const auto events = f.calendarStore->allEvents();
    ASSERT_EQ(events.size(), 1);
    const Platform::CalendarEvent &event = events.first();
    EXPECT_EQ(event.title, QString("The Design Review"));
    EXPECT_EQ(event.start, start);
    EXPECT_EQ(event.end, start.addSecs(1800));
    EXPECT_EQ(event.notes, QString("Confirmed from a reviewed Crayoned reply."));
    EXPECT_EQ(event.url, context.source.deepLink);
    const auto *shown = model->hudState().as<HUDState::CalendarEvent>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->id, event.identifier);
    EXPECT_EQ(shown->title, "The Design Review");
    EXPECT_TRUE(shown->detail.contains(QChar(0x2013))) << shown->detail.toStdString();
}

} // namespace
