#include "WeekFixture.h"

#include "APPKit/Scheduling/WeekFocus.h"
#include "Sources/Week/WeekWording.h"

using namespace WeekTest;
using namespace Week;

namespace {

class WeekAgendaTest : public WeekFixture {};

TEST(WeekTextsTest, DurationLabels)
{
    const std::pair<double, const char *> cases[] = {
        {59, "0m"}, {3599, "59m"}, {3600, "1h"}, {3900, "1h 5m"}, {5400, "1h 30m"}, {43200, "12h"}, {-5, "0m"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(durationLabel(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(WeekTextsTest, SecondsTextForIdentifiers)
{
    EXPECT_EQ(Row{TimeSlot(at(2026, 3, 5, 13, 47, 30), at(2026, 3, 5, 20))}.id(), "f-1772714850.0");
    EXPECT_EQ(Row{TimeSlot(at(2026, 3, 5, 13).addMSecs(250), at(2026, 3, 5, 20))}.id(), "f-1772712000.25");
    // The reference instant of the calendar address is 1 January 2001 UTC.
    EXPECT_EQ(calshowAddress(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)), "calshow:0.0");
    EXPECT_EQ(calshowAddress(at(2026, 3, 5, 10)), "calshow:794394000.0");
}

TEST_F(WeekAgendaTest, DayLabelsAndTimeRange)
{
    EXPECT_EQ(dayLabel(at(2026, 3, 5), context()), QStringLiteral("Today \u00B7 Thu, 5 Mar"));
    EXPECT_EQ(dayLabel(at(2026, 3, 6), context()), QStringLiteral("Tomorrow \u00B7 Fri, 6 Mar"));
    EXPECT_EQ(dayLabel(at(2026, 3, 4), context()), QStringLiteral("Wed, 4 Mar"));
    EXPECT_EQ(timeRange(at(2026, 3, 5, 9, 40), at(2026, 3, 5, 13, 50), berlinCalendar(), locale),
              QStringLiteral("09:40 \u2013 13:50"));
}

TEST_F(WeekAgendaTest, FreeGapsFollowTheWindowAndTheBusyTime)
{
    grantLocal();
    addEvent("Meeting", at(2026, 3, 10, 10), at(2026, 3, 10, 11));
    addEvent("Early", at(2026, 3, 11, 8, 10), at(2026, 3, 11, 9));
    addEvent("A", at(2026, 3, 12, 10), at(2026, 3, 12, 10, 30));
    addEvent("B", at(2026, 3, 12, 11), at(2026, 3, 12, 12));
    addEvent("Thirty", at(2026, 3, 13, 8, 40), at(2026, 3, 13, 19, 20)); // leaves 08:00-08:30 and 19:30-20:00
    addEvent("TwentyNine", at(2026, 3, 16, 8, 39), at(2026, 3, 16, 19, 21));
    reload();

    const struct {
        QDateTime day;
        QDateTime now;
        QStringList gaps;
    } cases[] = {
        {at(2026, 3, 5), at(2026, 3, 5, 13, 47, 30), {"13:47-20:00"}},
        {at(2026, 3, 5), at(2026, 3, 5, 19, 30, 1), {}},
        {at(2026, 3, 5), at(2026, 3, 5, 20), {}},
        {at(2026, 3, 4), at(2026, 3, 5, 13), {}}, // a past day
        {at(2026, 3, 10), at(2026, 3, 5, 13), {"08:00-09:50", "11:10-20:00"}},
        {at(2026, 3, 11), at(2026, 3, 5, 13), {"09:10-20:00"}},
        {at(2026, 3, 12), at(2026, 3, 5, 13), {"08:00-09:50", "12:10-20:00"}},
        {at(2026, 3, 13), at(2026, 3, 5, 13), {"08:00-08:30", "19:30-20:00"}},
        {at(2026, 3, 16), at(2026, 3, 5, 13), {}},
    };
    for (const auto &c : cases) {
        clock.set(c.now);
        EXPECT_EQ(gapTexts(freeGaps(c.day, context())), c.gaps) << berlinText(c.day).toStdString();
    }

    clock.set(at(2026, 3, 5, 13, 47, 30));
    const DaySection today = daySection(at(2026, 3, 5), context());
    ASSERT_EQ(today.rows.size(), 1u);
    EXPECT_EQ(today.rows[0].id(), "f-1772714850.0");
    EXPECT_EQ(today.freeLabel, QStringLiteral("6h 12m free"));

    const DaySection tuesday = daySection(at(2026, 3, 10), context());
    EXPECT_EQ(tuesday.freeLabel, QStringLiteral("10h 40m free"));
    QStringList order;
    for (const Row &r : tuesday.rows)
        order << (r.isEvent() ? r.event().title : QStringLiteral("gap"));
    EXPECT_EQ(order, (QStringList{"gap", "Meeting", "gap"}));
}

TEST_F(WeekAgendaTest, AllDayEventsAreChipsAndBlockTheDay)
{
    grantLocal();
    Platform::CalendarEvent &offsite = addEvent("Offsite", at(2026, 3, 6), at(2026, 3, 7));
    offsite.isAllDay = true;
    store->clearEvents();
    store->addEvent(offsite);
    reload();
    const DaySection friday = daySection(at(2026, 3, 6), context());
    ASSERT_EQ(friday.allDay.size(), 1u);
    EXPECT_EQ(friday.allDay[0].title, "Offsite");
    EXPECT_TRUE(friday.gaps.empty());
    EXPECT_TRUE(friday.rows.empty());
    EXPECT_FALSE(friday.emptyText);
}

TEST_F(WeekAgendaTest, EmptyDaysSayWhetherTheyAreKnown)
{
    // No local access, Google never connected: every source vouches.
    EXPECT_EQ(daySection(at(2026, 3, 3), context()).emptyText, Wording::nothingWasOn);
    EXPECT_EQ(gapTexts(freeGaps(at(2026, 3, 9), context())), QStringList{"08:00-20:00"});

    // Google connected but never fetched: no gaps, and a past empty day is unknown.
    connectGoogle();
    EXPECT_TRUE(freeGaps(at(2026, 3, 9), context()).empty());
    EXPECT_EQ(daySection(at(2026, 3, 3), context()).emptyText, Wording::dataUnavailable);

    googleBusy({});
    EXPECT_EQ(daySection(at(2026, 3, 3), context()).emptyText, Wording::nothingWasOn);
    EXPECT_EQ(gapTexts(freeGaps(at(2026, 3, 9), context())), QStringList{"08:00-20:00"});
}

TEST_F(WeekAgendaTest, SampleWeekOnWeekdaysOnly)
{
    sampleWeek = true;
    connectGoogle(); // never asked: the sample vouches for itself
    const DaySection monday = daySection(at(2026, 3, 9), context());
    QStringList rows;
    for (const Row &r : monday.rows)
        rows << (r.isEvent() ? r.event().title
                             : gapTexts({r.gap()}).front());
    EXPECT_EQ(rows, (QStringList{"08:00-08:50", "Team check-in", "09:40-13:50", "Onboarding design review",
                                 "15:10-20:00"}));
    EXPECT_EQ(monday.freeLabel, QStringLiteral("9h 50m free"));
    EXPECT_TRUE(monday.rows[1].event().id.startsWith("sample-"));
    EXPECT_EQ(monday.rows[3].event().location, QStringLiteral("Project room"));

    const DaySection saturday = daySection(at(2026, 3, 7), context());
    EXPECT_EQ(gapTexts(saturday.gaps), QStringList{"08:00-20:00"});
    EXPECT_EQ(saturday.freeLabel, QStringLiteral("12h free"));
    EXPECT_EQ(daySection(at(2026, 3, 1), context()).emptyText, Wording::nothingWasOn);
}

TEST_F(WeekAgendaTest, GoogleBusyBlocksShowOnEveryDayTheyTouch)
{
    connectGoogle();
    googleBusy({{at(2026, 3, 9, 23), at(2026, 3, 10, 1)}, {at(2026, 3, 10, 22), at(2026, 3, 11)},
                {at(2026, 3, 12, 12), at(2026, 3, 12, 11)}}); // the last one ends before it starts
    for (const QDateTime &day : {at(2026, 3, 9), at(2026, 3, 10)}) {
        const std::vector<DayEvent> events = googleEvents(day, context());
        ASSERT_FALSE(events.empty());
        const EventRowLook look = eventRowLook(events.front(), false, berlinCalendar(), locale);
        EXPECT_EQ(look.time, "23:00");
        EXPECT_EQ(look.duration, "2h");
        EXPECT_EQ(events.front().title, Wording::googleBusyTitle);
        EXPECT_EQ(events.front().id, "google-busy-1773093600.0-1773100800.0");
    }
    EXPECT_EQ(googleEvents(at(2026, 3, 11), context()).size(), 0u); // ends exactly at midnight
    EXPECT_TRUE(googleEvents(at(2026, 3, 12), context()).empty());
}

TEST(WeekDedupTest, OwnCopyWinsAndDifferentCardsStayApart)
{
    auto event = [](QString id, bool ours, std::optional<QUuid> card = std::nullopt) {
        DayEvent e;
        e.id = std::move(id);
        e.title = QStringLiteral("Call the landlord");
        e.start = at(2026, 3, 10, 15);
        e.end = at(2026, 3, 10, 15, 30);
        e.isOurs = ours;
        e.cardID = card;
        return e;
    };
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    auto ids = [](const std::vector<DayEvent> &events) {
        QStringList out;
        for (const DayEvent &e : events)
            out << e.id;
        out.sort();
        return out;
    };
    EXPECT_EQ(ids(deduped({event("x", false), event("own", true)})), QStringList{"own"});
    EXPECT_EQ(ids(deduped({event("x", false), event("y", false)})), QStringList{"x"});
    EXPECT_EQ(ids(deduped({event("own", true), event("x", false)})), QStringList{"own"});
    EXPECT_EQ(ids(deduped({event("h1", true, a), event("h2", true, b)})), (QStringList{"h1", "h2"}));
    EXPECT_EQ(ids(deduped({event("copy", false, a), event("h1", true, a)})), QStringList{"h1"});
}

TEST_F(WeekAgendaTest, InsightNamesTheEarliestDayWithTheBiggestGap)
{
    grantLocal();
    // Friday and Saturday tie at exactly an hour: the earlier one is named.
    clock.set(at(2026, 3, 5, 19, 10)); // today's only gap is 50 minutes
    addEvent("Fri", at(2026, 3, 6, 9, 10), at(2026, 3, 6, 19, 50)); // 08:00-09:00 is the only gap: 1h
    addEvent("Sat", at(2026, 3, 7, 9, 10), at(2026, 3, 7, 19, 50));
    addEvent("Sun", at(2026, 3, 8, 8, 0), at(2026, 3, 8, 20, 0));
    reload();
    const std::vector<QDateTime> days = WeekFocus(clock.now()).days(berlinCalendar(), 7);
    const auto found = insight(days, context());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, QStringLiteral("Friday has your biggest gap \u2014 1h"));
    EXPECT_EQ(found->icon, "sparkles");

    addEvent("Fri2", at(2026, 3, 6, 9, 9, 59), at(2026, 3, 6, 9, 10)); // 08:00 to 08:59:59: 3599 s
    addEvent("Sat2", at(2026, 3, 7, 9, 9, 59), at(2026, 3, 7, 9, 10));
    reload();
    EXPECT_FALSE(insight(days, context()));

    // A past week never has one.
    EXPECT_FALSE(insight(WeekFocus(at(2026, 2, 24)).days(berlinCalendar(), 7), context()));
}

TEST_F(WeekAgendaTest, DaylightSavingWeekHasSevenDaysAndItsWindowCountsElapsedMinutes)
{
    clock.set(at(2026, 3, 23, 7));
    const std::vector<QDateTime> days = WeekFocus(clock.now()).days(berlinCalendar(), 7);
    QStringList names;
    for (const QDateTime &d : days)
        names << berlinText(d);
    EXPECT_EQ(names, (QStringList{"2026-03-23 00:00", "2026-03-24 00:00", "2026-03-25 00:00", "2026-03-26 00:00",
                                  "2026-03-27 00:00", "2026-03-28 00:00", "2026-03-29 00:00"}));
    // Sunday 29 March loses an hour at 02:00: 480 and 1200 elapsed minutes
    // after midnight read 09:00 and 21:00 on the clock.
    EXPECT_EQ(gapTexts(freeGaps(at(2026, 3, 29), context())), QStringList{"09:00-21:00"});
}

} // namespace
