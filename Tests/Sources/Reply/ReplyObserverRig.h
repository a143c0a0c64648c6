#pragma once
// The services a reply surface observer runs over, real ones on fakes: the
// remote gates for the reply layer and the Chrome surfaces switched on, the
// coordinator over a scripted generator, the calendar over a fake store,
// Google Calendar over a scripted transport whose status a gate can hold,
// Gmail history unconfigured, a board and identity store in a temporary
// directory, analytics recorded. Time moves only with the scheduler. Build the
// observer with `makeObserver`; destroy it before the rig.

#include "ScriptedReplyGenerator.h"
#include "APPKit/Board/NotesStore.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/FakeCalendarStore.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Platform/Workspace.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/Reply/GmailHistoryService.h"
#include "Sources/Reply/ReplyConversationIdentityStore.h"
#include "Sources/Reply/ReplyCoordinator.h"
#include "Sources/Reply/ReplyFeatureGate.h"
#include "Sources/Reply/ReplySurfaceObserver.h"
#include "Sources/Services/Analytics.h"
#include "Tests/Support/Gate.h"
#include "Tests/Support/ManualClock.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QTemporaryDir>

#include <memory>

namespace TestSupport {

// Google Calendar connected with an empty free/busy answer; closing
// `statusGate` holds the status request until it opens.
struct ScriptedGoogleCalendar {
    Gate statusGate;
    GoogleCalendarTransport transport()
    {
        GoogleCalendarTransport t;
        t.isConfigured = true;
        t.status = [this]() -> QCoro::Task<GoogleCalendarResult<GoogleConnectionStatus>> {
            if (!statusGate.isOpen())
                co_await qCoro(&statusGate, &Gate::opened);
            co_return GoogleConnectionStatus{true, false, std::nullopt};
        };
        t.start = []() -> QCoro::Task<GoogleCalendarResult<QString>> { co_return GoogleCalendarFailure::notConfigured; };
        t.freeBusy = [](DateInterval) -> QCoro::Task<GoogleCalendarResult<std::vector<DateInterval>>> {
            co_return std::vector<DateInterval>{};
        };
        t.disconnect = []() -> QCoro::Task<GoogleCalendarResult<GoogleCalendarDone>> { co_return GoogleCalendarDone{}; };
        return t;
    }
};

struct ReplyObserverRig {
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2026, 6, 2), QTime(10, 0), Qt::UTC)};
    FakeScheduler scheduler{clock};
    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics;
    std::shared_ptr<Platform::FakeCalendarStore> store = std::make_shared<Platform::FakeCalendarStore>();
    std::shared_ptr<ScriptedReplyGenerator> generator = std::make_shared<ScriptedReplyGenerator>();
    ScriptedGoogleCalendar google;

    std::unique_ptr<Reply::ReplyFeatureGate> features;
    std::unique_ptr<Reply::ReplyCoordinator> coordinator;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<GoogleCalendarService> googleCalendar;
    std::unique_ptr<Reply::GmailHistoryService> gmail;
    std::unique_ptr<Board::NotesStore> notes;
    std::unique_ptr<Reply::ReplyConversationIdentityStore> identities;

    ReplyObserverRig()
    {
        using Gate = Reply::ReplyFeatureGate::Gate;
        Support::UserDefaults &defaults = Support::UserDefaults::standard();
        defaults.reset();
        analytics = Platform::RecordingAnalyticsClient::install();
        Analytics::setCollectionEnabled(true);
        for (Gate gate : {Gate::replyLayer, Gate::gmailChrome, Gate::linkedinChrome})
            setGate(gate, true);
        features = std::make_unique<Reply::ReplyFeatureGate>(defaults);

        Reply::ReplyCoordinator::Environment env;
        env.now = clock.asNow();
        env.monotonicMS = [this] { return clock.now().toMSecsSinceEpoch(); };
        env.calendar = [] { return Support::Calendar(QStringLiteral("UTC")); };
        coordinator = std::make_unique<Reply::ReplyCoordinator>(generator, env);
        coordinator->start();
        settle();

        store->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        store->setAuthorizationStatus(Platform::CalendarAuthorization::FullAccess);
        CalendarService::Dependencies d;
        d.store = store;
        d.now = clock.asNow();
        d.scheduler = &scheduler;
        d.calendar = [] { return Support::Calendar(QStringLiteral("UTC")); };
        d.defaults = &defaults;
        calendar = std::make_unique<CalendarService>(d);
        googleCalendar = std::make_unique<GoogleCalendarService>(google.transport(), [](const QUrl &) { return true; },
                                                                 clock.asNow(), scheduler);
        gmail = std::make_unique<Reply::GmailHistoryService>(Reply::GmailHistoryTransport{},
                                                             [](const QUrl &) { return true; }, clock.asNow(),
                                                             Reply::GmailHistoryService::defaultCacheTTL, scheduler);
        notes = std::make_unique<Board::NotesStore>(dir.filePath(QStringLiteral("board.json")),
                                                    Support::Calendar(QStringLiteral("UTC")));
        identities = std::make_unique<Reply::ReplyConversationIdentityStore>(dir.filePath(QStringLiteral("ids.json")),
                                                                             clock.asNow());
    }
    ~ReplyObserverRig()
    {
        Platform::AnalyticsClient::setShared(nullptr);
        Support::UserDefaults::standard().reset();
    }
    ReplyObserverRig(const ReplyObserverRig &) = delete;
    ReplyObserverRig &operator=(const ReplyObserverRig &) = delete;

    // An observer over the rig's services with Gmail history off; trusted
    // unless `isTrusted` says otherwise.
    std::unique_ptr<Reply::ReplySurfaceObserver> makeObserver(QList<Reply::ReplySurfaceDefinition> surfaces,
                                                              Platform::Workspace &workspace,
                                                              std::function<bool()> isReplyEnabled,
                                                              std::function<bool()> isTrusted = [] { return true; })
    {
        Reply::ReplySurfaceObserver::Environment oenv;
        oenv.scheduler = &scheduler;
        oenv.now = clock.asNow();
        oenv.workspace = &workspace;
        oenv.isTrusted = std::move(isTrusted);
        oenv.defaults = &Support::UserDefaults::standard();
        return std::make_unique<Reply::ReplySurfaceObserver>(*features, *coordinator, *calendar, *googleCalendar, *gmail,
                                                             *notes, *identities, std::move(isReplyEnabled),
                                                             [] { return false; }, std::move(surfaces), oenv);
    }

    static void setGate(Reply::ReplyFeatureGate::Gate gate, bool on)
    {
        Support::UserDefaults::standard().setValue(Reply::ReplyFeatureGate::cacheKey(gate), on);
    }
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    // The observer's last diagnostic stage.
    static QString stage()
    {
        return Support::UserDefaults::standard().object(Reply::ReplySurfaceObserver::stageKey).toString();
    }
};

} // namespace TestSupport
