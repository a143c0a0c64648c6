// The grounding work done on the main thread for each prepared reply:
//  - the calendar grounding of a this-week request with 2,000 busy events
//    loaded (spread over the loaded window, or all in that week);
//  - adding a cached 200-message Gmail thread to a full context;
//  - card evidence over 10,000 cards, in Gmail (conversation ids only) and in
//    Messages (100 cards proved by their receipt files).
#include "Platform/Fake/FakeCalendarStore.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/Reply/GmailHistoryService.h"
#include "Sources/Reply/ReplyCalendarGrounder.h"
#include "Sources/Reply/ReplyEvidenceProvider.h"
#include "Sources/Services/CardSourceTextStore.h"
#include "Support/Await.h"
#include "Support/ManualClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace Reply;

const QDateTime now(QDate(2026, 6, 2), QTime(10, 0), Qt::UTC); // a Tuesday
const Support::Calendar utcCalendar(QStringLiteral("UTC"));

ReplyTurn turn(ReplySpeaker speaker, const QString &text)
{
    return ReplyTurn{QUuid::createUuid(), speaker, text};
}

ReplyContext context(const QString &application, const QString &adapter, const std::optional<QUrl> &link = {})
{
    ReplyContext c;
    c.owner = ReplyOwner{application, QStringLiteral("w"), QStringLiteral("conv-1"), QStringLiteral("c")};
    c.source = ReplySource{QStringLiteral("App"), application, adapter, std::nullopt, link};
    for (int i = 0; i < 23; ++i)
        c.turns.append(turn(i % 2 ? ReplySpeaker::user : ReplySpeaker::counterpart,
                            QStringLiteral("Message %1 about the project plan and the next review").arg(i)));
    c.turns.append(turn(ReplySpeaker::counterpart, QStringLiteral("Are you free this week for a quick call?")));
    c.capturedAt = now;
    return c;
}

// The local calendar over the in-memory store with 2,000 events, Google not
// configured.
struct Calendars {
    TestSupport::ManualClock clock{now};
    TestSupport::FakeScheduler scheduler{clock};
    QTemporaryDir dir;
    Support::UserDefaults defaults{dir.path() + QStringLiteral("/defaults.json")};
    std::shared_ptr<Platform::FakeCalendarStore> store = std::make_shared<Platform::FakeCalendarStore>();
    std::unique_ptr<CalendarService> local;
    std::unique_ptr<GoogleCalendarService> google;

    explicit Calendars(int spreadDays)
    {
        store->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        store->setAuthorizationStatus(Platform::CalendarAuthorization::FullAccess);
        std::mt19937 random(11);
        std::uniform_int_distribution<int> day(-spreadDays / 2 + 1, spreadDays / 2), minute(7 * 60, 20 * 60),
            length(15, 120);
        for (int i = 0; i < 2000; ++i) {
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
        local = std::make_unique<CalendarService>(d);
        google = std::make_unique<GoogleCalendarService>(GoogleCalendarTransport{}, [](const QUrl &) { return false; },
                                                         clock.asNow(), scheduler);
        TestSupport::await(google->refreshStatus()); // not configured
    }
};

void groundThisWeek(benchmark::State &state, int spreadDays)
{
    Calendars calendars(spreadDays);
    const ReplyContext asked = context(QStringLiteral("com.google.Chrome"), QStringLiteral("gmail-chrome-v1"));
    qsizetype facts = 0;
    for (auto _ : state) {
        const ReplyContext grounded = TestSupport::await(ReplyCalendarGrounder::enrich(
            asked, *calendars.local, *calendars.google, now, utcCalendar, QStringLiteral("en_US")));
        facts = grounded.facts.size();
        benchmark::DoNotOptimize(facts);
    }
    state.counters["facts"] = double(facts);
}

void BM_GroundThisWeekOver2000EventsSpread(benchmark::State &state)
{
    groundThisWeek(state, 180);
}
BENCHMARK(BM_GroundThisWeekOver2000EventsSpread)->Unit(benchmark::kMillisecond);

void BM_GroundThisWeekOver2000EventsInTheWeek(benchmark::State &state)
{
    groundThisWeek(state, 10);
}
BENCHMARK(BM_GroundThisWeekOver2000EventsInTheWeek)->Unit(benchmark::kMillisecond);

void BM_EnrichCachedGmailThreadOf200Messages(benchmark::State &state)
{
    const QString thread = QStringLiteral("FMfcgzQXJWDsKmpv");
    GmailHistoryPacket packet{thread, {}};
    for (int i = 0; i < 200; ++i)
        packet.messages.append({QStringLiteral("m%1").arg(i), i % 2 ? ReplySpeaker::user : ReplySpeaker::counterpart,
                                QStringLiteral("Thread message %1: ").arg(i) + QStringLiteral("details ").repeated(40),
                                now.addSecs(-3600 * (200 - i))});
    GmailHistoryTransport transport;
    transport.isConfigured = true;
    transport.status = []() -> QCoro::Task<APIResult<GmailHistoryStatus>> {
        co_return GmailHistoryStatus{true, true, std::nullopt};
    };
    transport.thread = [packet](QString) -> QCoro::Task<APIResult<GmailHistoryPacket>> { co_return packet; };
    TestSupport::ManualClock clock(now);
    TestSupport::FakeScheduler scheduler(clock);
    GmailHistoryService service(transport, [](const QUrl &) { return false; }, clock.asNow(), 300, scheduler,
                                [] { return utcCalendar; }, QStringLiteral("en_US"));
    TestSupport::await(service.refreshStatus());
    const ReplyContext gmail = context(QStringLiteral("com.google.Chrome"), QStringLiteral("gmail-chrome-v1"),
                                       QUrl("https://mail.google.com/mail/u/0/#inbox/" + thread));
    service.prefetch(gmail);
    QCoreApplication::processEvents();
    qsizetype items = 0;
    for (auto _ : state) {
        items = service.enrichCached(gmail).evidence.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_EnrichCachedGmailThreadOf200Messages)->Unit(benchmark::kMicrosecond);

QList<Cards::Card> tenThousandCards(const QString &application, int receipts)
{
    QList<Cards::Card> cards;
    for (int i = 0; i < 10000; ++i) {
        Cards::Card card;
        card.id = QUuid::createUuid();
        card.createdAt = now.addSecs(-60 * i);
        card.promise = QStringLiteral("Promise %1").arg(i);
        card.status = i % 3 ? Cards::Card::Status::open : Cards::Card::Status::closed;
        Cards::CardSource source;
        source.appName = QStringLiteral("App");
        source.bundleID = i % 2 ? application : QStringLiteral("com.example.Other");
        if (i < receipts * 2 && i % 2) {
            card.status = Cards::Card::Status::open;
            CardSourceTextStore::save(Cards::CardSourceText(
                card.id, QStringLiteral("Me: I will send the slides on Friday, promise %1").arg(i), std::nullopt, now));
        } else {
            source.conversationID = QStringLiteral("conv-%1").arg(i % 50);
        }
        card.source = source;
        cards.append(card);
    }
    return cards;
}

void BM_CardEvidenceOver10000Cards(benchmark::State &state)
{
    const bool messages = state.range(0) == 1;
    const QString application = messages ? ReplyEvidenceProvider::messagesApplicationID : QStringLiteral("com.google.Chrome");
    const QList<Cards::Card> cards = tenThousandCards(application, messages ? 100 : 0);
    ReplyContext visible = context(application, messages ? QStringLiteral("messages-native-v1") : QStringLiteral("gmail-chrome-v1"));
    visible.turns.append(turn(ReplySpeaker::user, QStringLiteral("I will send the slides on Friday, promise 7")));
    qsizetype items = 0;
    for (auto _ : state) {
        items = ReplyEvidenceProvider::enrich(visible, cards).evidence.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_CardEvidenceOver10000Cards)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
