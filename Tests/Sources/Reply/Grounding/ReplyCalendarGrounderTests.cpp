#include "Sources/Reply/ReplyCalendarGrounder.h"

#include "Platform/Fake/FakeCalendarStore.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Support/Await.h"
#include "Support/ManualClock.h"
#include "Sources/Reply/ReplyOpaqueID.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUuid>

using namespace Reply;
using namespace std::chrono_literals;

namespace {

QDateTime utc(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 6, day), QTime(hour, minute), Qt::UTC);
}

// Google's answers, as the test sets them.
struct GoogleScript {
    GoogleCalendarResult<GoogleConnectionStatus> status = GoogleConnectionStatus{true, false, std::nullopt};
    GoogleCalendarResult<std::vector<DateInterval>> busy = std::vector<DateInterval>{};
    int busyRequests = 0;

    GoogleCalendarTransport transport()
    {
        GoogleCalendarTransport t;
        t.isConfigured = true;
        // co_return moves what it is given, so each answer is a copy of the scripted one.
        t.status = [this]() -> QCoro::Task<GoogleCalendarResult<GoogleConnectionStatus>> {
            GoogleCalendarResult<GoogleConnectionStatus> answer = status;
            co_return answer;
        };
        t.start = []() -> QCoro::Task<GoogleCalendarResult<QString>> { co_return GoogleCalendarFailure::notConfigured; };
        t.freeBusy = [this](DateInterval) -> QCoro::Task<GoogleCalendarResult<std::vector<DateInterval>>> {
            ++busyRequests;
            GoogleCalendarResult<std::vector<DateInterval>> answer = busy;
            co_return answer;
        };
        t.disconnect = []() -> QCoro::Task<GoogleCalendarResult<GoogleCalendarDone>> { co_return GoogleCalendarDone{}; };
        return t;
    }
};

} // namespace

// Tuesday 2 June 2026, 10:00 UTC, in UTC and US English; the local calendar
// over the in-memory store, Google over a scripted transport.
class ReplyCalendarGrounderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Support::UserDefaults defaults{dir.path() + QStringLiteral("/defaults.json")};
    TestSupport::ManualClock clock{utc(2, 10)};
    TestSupport::FakeScheduler scheduler{clock};
    std::shared_ptr<Platform::FakeCalendarStore> store = std::make_shared<Platform::FakeCalendarStore>();
    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics = Platform::RecordingAnalyticsClient::install();
    const Support::Calendar calendar{QStringLiteral("UTC")};
    std::unique_ptr<CalendarService> local;
    GoogleScript script;
    std::unique_ptr<GoogleCalendarService> google;

    void SetUp() override
    {
        store->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        store->setAuthorizationStatus(Platform::CalendarAuthorization::FullAccess);
        CalendarService::Dependencies d;
        d.store = store;
        d.now = clock.asNow();
        d.scheduler = &scheduler;
        d.calendar = [this] { return calendar; };
        d.defaults = &defaults;
        local = std::make_unique<CalendarService>(d);
        google = std::make_unique<GoogleCalendarService>(script.transport(), [](const QUrl &) { return true; },
                                                         clock.asNow(), scheduler);
    }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    void busy(const QDateTime &start, const QDateTime &end, bool allDay = false)
    {
        Platform::CalendarEvent e;
        e.identifier = QUuid::createUuid().toString();
        e.calendarIdentifier = QStringLiteral("work");
        e.start = start;
        e.end = end;
        e.isAllDay = allDay;
        store->addEvent(e);
        local->refresh();
    }

    ReplyContext asked(const QString &text)
    {
        ReplyContext context;
        context.owner = ReplyOwner{QStringLiteral("com.google.Chrome"), QStringLiteral("w"), QStringLiteral("conv-1"),
                                   QStringLiteral("c")};
        context.source = ReplySource{QStringLiteral("Gmail"), QStringLiteral("com.google.Chrome"),
                                     QStringLiteral("gmail-chrome-v1"), std::nullopt, std::nullopt};
        context.turns = {ReplyTurn{QUuid::createUuid(), ReplySpeaker::counterpart, text}};
        context.capturedAt = clock.now();
        return context;
    }

    ReplyContext ground(const ReplyContext &context)
    {
        return TestSupport::await(ReplyCalendarGrounder::enrich(context, *local, *google, clock.now(), calendar,
                                                                QStringLiteral("en_US")));
    }

    static QList<QDateTime> starts(const ReplyContext &context)
    {
        QList<QDateTime> out;
        for (const ReplyFact &fact : context.facts) {
            if (fact.availabilityWindow)
                out.append(fact.availabilityWindow->start);
        }
        return out;
    }

    QStringList recorded() const
    {
        QStringList out;
        for (const auto &e : analytics->sent()) {
            if (e.name != QStringLiteral("reply_calendar_grounding"))
                continue;
            out << e.name + ":" + std::get<QString>(e.properties.at("adapter")) + ":"
                       + std::get<QString>(e.properties.at("outcome")) + ":"
                       + QString::number(std::get<qint64>(e.properties.at("fact_count")));
        }
        return out;
    }
};

TEST_F(ReplyCalendarGrounderTest, AFreeRequestedStartIsOneVerifiedFact)
{
    ReplyContext context = asked(QStringLiteral("Can we meet tomorrow at 3pm?"));
    const ReplyFact earlier{QStringLiteral("earlier"), ReplyFactKind::decision, QStringLiteral("x"),
                            QStringLiteral("y"), utc(1), true, std::nullopt};
    context.facts = {earlier};
    const ReplyContext grounded = ground(context);
    ASSERT_EQ(grounded.facts.size(), 2);
    EXPECT_EQ(grounded.facts[0], earlier);
    const ReplyFact &fact = grounded.facts[1];
    EXPECT_EQ(fact.id, QStringLiteral("availability-6209a664f6bbdf5d"));
    EXPECT_EQ(fact.kind, ReplyFactKind::availability);
    EXPECT_EQ(fact.statement,
              QStringLiteral("Verified open slot: Wednesday, June 3, 2026 at 3:00\u202FPM to 3:30\u202FPM (UTC)."));
    EXPECT_EQ(fact.sourceLabel, QStringLiteral("Local calendar"));
    EXPECT_EQ(fact.observedAt, utc(2, 10));
    EXPECT_TRUE(fact.verified);
    EXPECT_EQ(fact.availabilityWindow,
              (ReplyAvailabilityWindow{utc(3, 15), utc(3, 15, 30), QStringLiteral("UTC")}));
    EXPECT_EQ(recorded(), QStringList{"reply_calendar_grounding:gmail-chrome-v1:grounded:1"});
    EXPECT_EQ(ReplyCalendarGrounder::secondsText(utc(3, 15)), QStringLiteral("1780498800.0"));
    EXPECT_EQ(ReplyCalendarGrounder::secondsText(utc(3, 15).addMSecs(250)), QStringLiteral("1780498800.25"));
}

TEST_F(ReplyCalendarGrounderTest, OffersHalfHourStartsAroundBusyTime)
{
    const auto offered = [&](const char *text) { return starts(ground(asked(QString::fromUtf8(text)))); };
    EXPECT_EQ(offered("Can we meet tomorrow?"), (QList<QDateTime>{utc(3, 8), utc(3, 8, 30), utc(3, 9)}));

    busy(utc(3, 9), utc(3, 10));
    EXPECT_EQ(offered("Can we meet tomorrow?"), (QList<QDateTime>{utc(3, 8), utc(3, 10, 30), utc(3, 11)}));
    // A busy requested start gives the alternatives.
    EXPECT_EQ(offered("Can we meet tomorrow at 9:30am?"), (QList<QDateTime>{utc(3, 8), utc(3, 10, 30), utc(3, 11)}));
    // A free one is kept as asked, off the half hour too.
    EXPECT_EQ(offered("Can we meet tomorrow at 2:10pm?"), (QList<QDateTime>{utc(3, 14, 10)}));
    // A busy span ending at 14:10 leaves 14:30 first.
    busy(utc(4, 8), utc(4, 14));
    EXPECT_EQ(offered("Free on Thursday?"), (QList<QDateTime>{utc(4, 14, 30), utc(4, 15), utc(4, 15, 30)}));
    // Several days: the first start of each among the first 48 starts.
    EXPECT_EQ(offered("Are you free this week?"), (QList<QDateTime>{utc(2, 10), utc(3, 8), utc(4, 14, 30)}));
    // At most five days, in day order.
    for (int day = 7; day < 14; ++day)
        busy(utc(day, 8, 40), utc(day, 20));
    EXPECT_EQ(offered("Are you free next week?"),
              (QList<QDateTime>{utc(7, 8), utc(8, 8), utc(9, 8), utc(10, 8), utc(11, 8)}));
}

TEST_F(ReplyCalendarGrounderTest, NothingBeforeNowIsOffered)
{
    clock.set(utc(2, 16));
    EXPECT_EQ(starts(ground(asked(QStringLiteral("Are you free today?")))),
              (QList<QDateTime>{utc(2, 16), utc(2, 16, 30), utc(2, 17)}));
    clock.set(utc(2, 16, 5).addSecs(20));
    EXPECT_EQ(starts(ground(asked(QStringLiteral("Are you free today?")))).first(), utc(2, 16, 30));
    // Asked at 10:00 for this morning's 8am: the requested start has passed.
    clock.set(utc(2, 10));
    EXPECT_EQ(starts(ground(asked(QStringLiteral("Can we meet today at 8am?")))).first(), utc(2, 10));
}

TEST_F(ReplyCalendarGrounderTest, NoOpeningIsOneStatementWithTheLength)
{
    busy(utc(3), utc(4), true);
    const struct {
        const char *text;
        const char *label;
    } cases[] = {{"Can we meet tomorrow?", "30-minute"},
                 {"Can we meet tomorrow for an hour?", "1-hour"},
                 {"Can we meet tomorrow for 90 minutes?", "90-minute"}};
    for (const auto &c : cases) {
        const ReplyContext grounded = ground(asked(QString::fromUtf8(c.text)));
        ASSERT_EQ(grounded.facts.size(), 1) << c.text;
        EXPECT_EQ(grounded.facts[0].statement,
                  QStringLiteral("No verified %1 opening exists in the requested window.").arg(c.label));
        EXPECT_EQ(grounded.facts[0].availabilityWindow, std::nullopt);
        EXPECT_EQ(grounded.facts[0].id,
                  "availability-" + ReplyOpaqueID::make("conv-1", "1780444800.0", "1780531200.0", "none"));
    }
    EXPECT_EQ(recorded().last(), QStringLiteral("reply_calendar_grounding:gmail-chrome-v1:no_opening:1"));
}

TEST_F(ReplyCalendarGrounderTest, CalendarsThatCantVouchAddNothing)
{
    // No request: nothing recorded.
    const ReplyContext chat = asked(QStringLiteral("Thanks for lunch!"));
    EXPECT_EQ(ground(chat), chat);
    EXPECT_TRUE(recorded().isEmpty());

    // Beyond the loaded window (180 days ahead).
    const ReplyContext far = asked(QStringLiteral("Can we meet on 2027-06-03?"));
    EXPECT_EQ(ground(far), far);
    store->setAuthorizationStatus(Platform::CalendarAuthorization::Denied);
    const ReplyContext tomorrow = asked(QStringLiteral("Can we meet tomorrow?"));
    EXPECT_EQ(ground(tomorrow), tomorrow);
    EXPECT_EQ(recorded(), (QStringList{"reply_calendar_grounding:gmail-chrome-v1:apple_unavailable:0",
                                       "reply_calendar_grounding:gmail-chrome-v1:apple_unavailable:0"}));
}

TEST_F(ReplyCalendarGrounderTest, GoogleBusyTimeCountsWhenConnected)
{
    const ReplyContext context = asked(QStringLiteral("Can we meet tomorrow?"));

    // Unknown, then found disconnected: local time only.
    ReplyContext grounded = ground(context);
    EXPECT_EQ(google->state(), GoogleCalendarService::State::disconnected());
    EXPECT_EQ(grounded.facts[0].sourceLabel, QStringLiteral("Local calendar"));
    EXPECT_EQ(script.busyRequests, 0);

    // Unknown, then found connected: its busy time is fetched and subtracted.
    google->accountDidChange();
    script.status = GoogleConnectionStatus{true, true, QStringLiteral("ann@example.com")};
    script.busy = std::vector<DateInterval>{DateInterval(utc(3, 8), utc(3, 12))};
    grounded = ground(context);
    EXPECT_EQ(script.busyRequests, 1);
    EXPECT_EQ(starts(grounded), (QList<QDateTime>{utc(3, 12, 30), utc(3, 13), utc(3, 13, 30)}));
    EXPECT_EQ(grounded.facts[0].sourceLabel, QStringLiteral("Local calendar + Google Calendar"));

    // The grant withdrawn: refused now and on every later pass, though the
    // connector is no longer connected.
    script.busy = GoogleCalendarFailure::revoked;
    clock.advance(61s);
    EXPECT_EQ(ground(context), context);
    EXPECT_EQ(google->state().kind, GoogleCalendarService::State::Kind::failed);
    EXPECT_EQ(ground(context), context);
    EXPECT_EQ(recorded().mid(2), (QStringList{"reply_calendar_grounding:gmail-chrome-v1:google_incomplete:0",
                                              "reply_calendar_grounding:gmail-chrome-v1:google_incomplete:0"}));
}

TEST(ReplyCalendarGrounder, DurationLabels)
{
    EXPECT_EQ(ReplyCalendarGrounder::durationLabel(1800), QStringLiteral("30-minute"));
    EXPECT_EQ(ReplyCalendarGrounder::durationLabel(3600), QStringLiteral("1-hour"));
    EXPECT_EQ(ReplyCalendarGrounder::durationLabel(5400), QStringLiteral("90-minute"));
    EXPECT_EQ(ReplyCalendarGrounder::durationLabel(7200), QStringLiteral("2-hour"));
}
