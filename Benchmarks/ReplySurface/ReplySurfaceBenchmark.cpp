// One sampling pass of the reply surface observer, from the moment its
// capture has answered: the Gmail adapter reading the snapshot (twice: the
// observed and the eligible context), conversation identities, the calendar
// grounding of a this-week request (local calendar of 500 events, Google
// connected through a scripted transport), cached Gmail history, card
// evidence over a board of 1,000 cards, the fingerprint, the insertion lease
// (re-finding the composer in an in-memory accessibility tree) and the reply
// coordinator. The capture itself answers a snapshot taken once, up front,
// from that same tree.
//
//  - an unchanged conversation: the pass ends at the fingerprint;
//  - a conversation whose last message changes every pass: the ready
//    suggestion is reported ended and a new reply is prepared (the generator
//    answers at once). Preparing writes the coordinator's diagnostic stage,
//    and every user-defaults write is synced to disk at once, so this case
//    includes one flush of the settings file, which lives in the temporary
//    folder: run with TMPDIR=/dev/shm to leave the disk out.
#include "APPKit/Board/NotesStore.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/FakeAccessibility.h"
#include "Platform/Fake/FakeCalendarStore.h"
#include "Platform/Fake/FakeWorkspace.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/Reply/GmailHistoryService.h"
#include "Sources/Reply/ReplyAXCapture.h"
#include "Sources/Reply/ReplyConversationIdentityStore.h"
#include "Sources/Reply/ReplyCoordinator.h"
#include "Sources/Reply/ReplyFeatureGate.h"
#include "Sources/Reply/ReplySurfaceObserver.h"
#include "Support/ManualClock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace Reply;

const QDateTime now(QDate(2026, 6, 2), QTime(10, 0), Qt::UTC); // a Tuesday
const Support::Calendar utcCalendar(QStringLiteral("UTC"));
const QString chrome = QStringLiteral("com.google.Chrome");
constexpr qint32 chromePid = 4194441;
const QString threadID = QStringLiteral("FMfcgzQXJWDsKmpv");

// A generator that answers every request at once.
class InstantGenerator : public ReplyGenerating {
public:
    int generations = 0;
    QCoro::Task<ReplyGeneratorReadiness> probe() override { co_return ReplyGeneratorReadiness::ready(); }
    QCoro::Task<ReplyGenerationResult> generate(ReplyContext, std::optional<QString>, std::optional<QString>,
                                                Support::CancelToken) override
    {
        ++generations;
        co_return ReplyGenerationOutcome::suggestion(QStringLiteral("Thanks, I'll look at the calendar and confirm."));
    }
};

QJsonObject staticText(const QString &value)
{
    return QJsonObject{{"AXRole", "AXStaticText"}, {"AXValue", value}};
}

// A Gmail thread of 24 messages, the other person's last, in a Chrome window.
QJsonObject gmailWindow(const QString &lastMessage)
{
    QJsonArray messages;
    for (int i = 0; i < 23; ++i) {
        const bool mine = i % 2;
        messages.append(QJsonObject{
            {"AXRole", "AXGroup"},
            {"children", QJsonArray{QJsonObject{{"AXRole", "AXButton"}, {"AXDescription", mine ? "to Sam" : "to me"}},
                                    staticText(QStringLiteral("%1:0%2 AM").arg(8 + i / 6).arg(i % 6)),
                                    staticText(QStringLiteral("Message %1 about the launch plan and the review of "
                                                              "the figures for next quarter.")
                                                   .arg(i))}}});
    }
    messages.append(QJsonObject{{"AXRole", "AXGroup"},
                                {"children", QJsonArray{QJsonObject{{"AXRole", "AXButton"}, {"AXDescription", "to me"}},
                                                        staticText(lastMessage)}}});
    const QString url = "https://mail.google.com/mail/u/0/#inbox/" + threadID;
    return QJsonObject{
        {"id", "w"},
        {"AXRole", "AXWindow"},
        {"AXTitle", "Launch review - sam@example.com - Gmail"},
        {"AXDocument", url},
        {"children",
         QJsonArray{
             QJsonObject{{"AXRole", "AXToolbar"},
                         {"children", QJsonArray{QJsonObject{{"AXRole", "AXTextField"},
                                                             {"AXDescription", "Address and search bar"},
                                                             {"AXValue", "mail.google.com"}}}}},
             QJsonObject{{"AXRole", "AXWebArea"},
                         {"AXURL", url},
                         {"children",
                          QJsonArray{QJsonObject{{"AXRole", "AXHeading"}, {"AXValue", "2"}, {"AXTitle", "Launch review"}},
                                     QJsonObject{{"AXRole", "AXGroup"},
                                                 {"children",
                                                  QJsonArray{QJsonObject{{"AXRole", "AXList"}, {"children", messages}},
                                                             QJsonObject{{"id", "body"},
                                                                         {"AXRole", "AXTextArea"},
                                                                         {"AXDescription", "Message Body"},
                                                                         {"AXValue", ""},
                                                                         {"AXFocused", true}}}}}}}}}}};
}

std::shared_ptr<Platform::FakeAccessibility> desktop(const QString &lastMessage)
{
    return std::make_shared<Platform::FakeAccessibility>(QJsonObject{
        {"applications", QJsonArray{QJsonObject{{"pid", chromePid},
                                                {"focusedWindow", "w"},
                                                {"focused", "body"},
                                                {"windows", QJsonArray{gmailWindow(lastMessage)}}}}}});
}

GoogleCalendarTransport scriptedGoogle()
{
    GoogleCalendarTransport t;
    t.isConfigured = true;
    t.status = []() -> QCoro::Task<GoogleCalendarResult<GoogleConnectionStatus>> {
        co_return GoogleConnectionStatus{true, true, QStringLiteral("sam@example.com")};
    };
    t.start = []() -> QCoro::Task<GoogleCalendarResult<QString>> { co_return GoogleCalendarFailure::notConfigured; };
    t.freeBusy = [](DateInterval window) -> QCoro::Task<GoogleCalendarResult<std::vector<DateInterval>>> {
        std::vector<DateInterval> busy;
        for (QDateTime day = utcCalendar.startOfDay(window.start); day < window.end; day = day.addDays(1))
            busy.emplace_back(day.addSecs(13 * 3600), day.addSecs(14 * 3600));
        co_return busy;
    };
    t.disconnect = []() -> QCoro::Task<GoogleCalendarResult<GoogleCalendarDone>> { co_return GoogleCalendarDone{}; };
    return t;
}

GmailHistoryTransport scriptedGmail()
{
    GmailHistoryPacket packet{threadID, {}};
    for (int i = 0; i < 40; ++i)
        packet.messages.append({QStringLiteral("m%1").arg(i), i % 2 ? ReplySpeaker::user : ReplySpeaker::counterpart,
                                QStringLiteral("Earlier message %1 of the thread: ").arg(i)
                                    + QStringLiteral("details ").repeated(30),
                                now.addSecs(-3600 * (40 - i))});
    GmailHistoryTransport t;
    t.isConfigured = true;
    t.status = []() -> QCoro::Task<APIResult<GmailHistoryStatus>> {
        co_return GmailHistoryStatus{true, true, std::nullopt};
    };
    t.thread = [packet](QString) -> QCoro::Task<APIResult<GmailHistoryPacket>> { co_return packet; };
    return t;
}

// Everything the observer is given, over in-memory stores and scripted peers.
struct Rig {
    QTemporaryDir dir;
    TestSupport::ManualClock clock{now};
    TestSupport::FakeScheduler scheduler{clock};
    Support::UserDefaults &defaults = Support::UserDefaults::standard();
    std::shared_ptr<Platform::FakeCalendarStore> store = std::make_shared<Platform::FakeCalendarStore>();
    Platform::FakeWorkspace workspace;
    std::shared_ptr<Platform::FakeAccessibility> accessibility;
    std::shared_ptr<InstantGenerator> generator = std::make_shared<InstantGenerator>();
    std::unique_ptr<ReplyFeatureGate> features;
    std::unique_ptr<ReplyCoordinator> coordinator;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<GoogleCalendarService> google;
    std::unique_ptr<GmailHistoryService> gmail;
    std::unique_ptr<Board::NotesStore> notes;
    std::unique_ptr<ReplyConversationIdentityStore> identities;
    std::unique_ptr<ReplySurfaceObserver> observer;
    // The snapshot the capture answers; the benchmark may swap it.
    ReplySurfaceSnapshot snapshot;
    // Every pass that reaches a capture ends by naming the process holding
    // the prepared reply (a lease) or none (a clearing).
    int passesEnded = 0;
    bool leased = false;

    explicit Rig(const QString &lastMessage)
    {
        defaults.reset();
        for (const auto gate : {ReplyFeatureGate::Gate::replyLayer, ReplyFeatureGate::Gate::gmailChrome,
                                ReplyFeatureGate::Gate::linkedinChrome})
            defaults.setValue(ReplyFeatureGate::cacheKey(gate), true);
        features = std::make_unique<ReplyFeatureGate>(defaults);

        ReplyCoordinator::Environment env;
        env.now = clock.asNow();
        env.monotonicMS = [this] { return clock.now().toMSecsSinceEpoch(); };
        env.calendar = [] { return utcCalendar; };
        coordinator = std::make_unique<ReplyCoordinator>(generator, env);
        coordinator->start();

        store->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        store->setAuthorizationStatus(Platform::CalendarAuthorization::FullAccess);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> day(-30, 60), minute(8 * 60, 18 * 60), length(15, 90);
        for (int i = 0; i < 500; ++i) {
            Platform::CalendarEvent e;
            e.identifier = QStringLiteral("e%1").arg(i);
            e.calendarIdentifier = QStringLiteral("work");
            e.start = utcCalendar.startOfDay(now).addDays(day(random)).addSecs(minute(random) * 60);
            e.end = e.start.addSecs(length(random) * 60);
            store->addEvent(e);
        }
        CalendarService::Dependencies d;
        d.store = store;
        d.now = clock.asNow();
        d.scheduler = &scheduler;
        d.calendar = [] { return utcCalendar; };
        d.defaults = &defaults;
        calendar = std::make_unique<CalendarService>(d);
        google = std::make_unique<GoogleCalendarService>(scriptedGoogle(), [](const QUrl &) { return false; },
                                                         clock.asNow(), scheduler);
        gmail = std::make_unique<GmailHistoryService>(scriptedGmail(), [](const QUrl &) { return false; },
                                                      clock.asNow(), GmailHistoryService::defaultCacheTTL, scheduler,
                                                      [] { return utcCalendar; }, QStringLiteral("en_US"));
        google->refreshStatus();
        gmail->refreshStatus();

        notes = std::make_unique<Board::NotesStore>(dir.filePath(QStringLiteral("notes.json")), utcCalendar);
        for (int i = 0; i < 1000; ++i) {
            Cards::CardEvent::Created created;
            created.promise = QStringLiteral("send the launch checklist, item %1").arg(i);
            Cards::CardSource source;
            source.appName = QStringLiteral("Gmail");
            source.bundleID = chrome;
            source.conversationID = QStringLiteral("conversation-%1").arg(i % 40);
            created.source = source;
            notes->addCard(QUuid::createUuid(), Cards::CardEvent{QUuid::createUuid(), now.addSecs(-600 * i),
                                                                 Cards::CardEvent::Actor::mac(), created});
        }
        identities = std::make_unique<ReplyConversationIdentityStore>(dir.filePath(QStringLiteral("ids.json")),
                                                                      clock.asNow());

        accessibility = desktop(lastMessage);
        ReplyAXCapture::Environment axEnv;
        axEnv.accessibility = accessibility;
        axEnv.now = clock.asNow();
        axEnv.defaults = &defaults;
        snapshot = capture(lastMessage);

        QList<ReplySurfaceDefinition> surfaces = ReplySurfaceDefinition::standardTable(
            {[] { return true; }, [] { return true; }, [] { return true; }}, [] { return false; }, axEnv);
        for (ReplySurfaceDefinition &surface : surfaces) {
            if (surface.applicationIDs.contains(chrome))
                surface.capture = [this](qint32, QString) -> QCoro::Task<std::optional<ReplySurfaceSnapshot>> {
                    std::optional<ReplySurfaceSnapshot> taken = snapshot; // co_return moves what it is given
                    co_return taken;
                };
        }
        workspace.frontmost = Platform::RunningApplication{chromePid, chrome, QStringLiteral("Google Chrome"), {}, {}};
        ReplySurfaceObserver::Environment oenv;
        oenv.scheduler = &scheduler;
        oenv.now = clock.asNow();
        oenv.workspace = &workspace;
        oenv.isTrusted = [] { return true; };
        oenv.defaults = &defaults;
        observer = std::make_unique<ReplySurfaceObserver>(*features, *coordinator, *calendar, *google, *gmail, *notes,
                                                          *identities, [] { return true; }, [] { return true; },
                                                          surfaces, oenv);
        observer->onTargetProcessChange = [this](std::optional<qint64> pid) {
            ++passesEnded;
            leased = pid.has_value();
        };
        settle();
    }

    // The snapshot of the page with that last message, as the capture takes it.
    ReplySurfaceSnapshot capture(const QString &lastMessage)
    {
        const auto page = desktop(lastMessage);
        auto taken = ReplyAXCapture::captureBrowser(*page, chromePid, QStringLiteral("Google Chrome"), chrome,
                                                    [] { return std::chrono::steady_clock::now(); }, clock.asNow());
        if (!taken.snapshot)
            qFatal("the fixture page gave no snapshot: %s", qUtf8Printable(taken.stage));
        return *taken.snapshot;
    }

    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // One pass, as an activation starts it, run to its end; whether it
    // leased the composer.
    bool pass()
    {
        const int before = passesEnded;
        workspace.setFrontmost(workspace.frontmost);
        for (int i = 0; passesEnded == before && i < 1000; ++i)
            QCoreApplication::processEvents();
        return passesEnded != before && leased;
    }

    // Cards made from the conversation on screen (its stable identity is
    // known only once a pass has resolved it).
    void addCardsOfTheConversation(int count)
    {
        const QString conversation = observer->currentContext()->owner.conversationID;
        for (int i = 0; i < count; ++i) {
            Cards::CardEvent::Created created;
            created.promise = QStringLiteral("share the revised launch figures, part %1").arg(i);
            Cards::CardSource source;
            source.appName = QStringLiteral("Gmail");
            source.bundleID = chrome;
            source.conversationID = conversation;
            created.source = source;
            notes->addCard(QUuid::createUuid(), Cards::CardEvent{QUuid::createUuid(), now.addSecs(-60 * i),
                                                                 Cards::CardEvent::Actor::mac(), created});
        }
    }

    QString stage() { return defaults.object(ReplySurfaceObserver::stageKey).toString(); }
};

const QString asked = QStringLiteral("Are you free this week for a quick call about the launch?");

// Starts the observer and lets its first pass prepare; a text when it didn't.
std::optional<std::string> started(Rig &rig)
{
    rig.observer->start();
    Rig::settle();
    if (rig.stage() != QLatin1String("preparing:gmail-chrome-v1"))
        return ("the first pass ended at " + rig.stage()).toStdString();
    rig.addCardsOfTheConversation(12);
    if (!rig.pass()) // Gmail history is cached from here on
        return ("the second pass ended at " + rig.stage()).toStdString();
    return std::nullopt;
}

void BM_PassOverAnUnchangedConversation(benchmark::State &state)
{
    Rig rig(asked);
    if (const auto failure = started(rig)) {
        state.SkipWithError(failure->c_str());
        return;
    }
    bool leased = true;
    for (auto _ : state)
        leased = rig.pass() && leased;
    if (!leased)
        state.SkipWithError("a pass ended without its lease");
    const ReplyContext context = *rig.observer->currentContext();
    state.counters["turns"] = double(context.turns.size());
    state.counters["facts"] = double(context.facts.size());
    state.counters["evidence"] = double(context.evidence.size());
}
BENCHMARK(BM_PassOverAnUnchangedConversation)->Unit(benchmark::kMillisecond);

void BM_PassThatPreparesANewReply(benchmark::State &state)
{
    Rig rig(asked);
    const ReplySurfaceSnapshot snapshots[] = {rig.snapshot,
                                              rig.capture(QStringLiteral("Or are you free next week for that call?"))};
    if (const auto failure = started(rig)) {
        state.SkipWithError(failure->c_str());
        return;
    }
    const int generationsBefore = rig.generator->generations;
    int turn = 0;
    bool leased = true;
    for (auto _ : state) {
        state.PauseTiming();
        Rig::settle(); // the generator's answer arrives between passes
        rig.snapshot = snapshots[++turn % 2];
        state.ResumeTiming();
        leased = rig.pass() && leased;
    }
    state.counters["generations_per_pass"] =
        double(rig.generator->generations - generationsBefore) / double(state.iterations());
    if (!leased)
        state.SkipWithError("a pass ended without its lease");
}
BENCHMARK(BM_PassThatPreparesANewReply)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", (data.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (data.path() + QStringLiteral("/config")).toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
