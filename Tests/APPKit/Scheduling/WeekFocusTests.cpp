#include "APPKit/Scheduling/WeekFocus.h"

#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString kGB = QStringLiteral("en_GB");

struct Zone {
    Support::Calendar calendar;
    QDateTime at(int y, int m, int d, int h = 12, int min = 0) const { return *calendar.date(y, m, d, h, min); }
    QString wall(const QDateTime &t) const { return calendar.formatPattern(t, "EEE yyyy-MM-dd HH:mm"); }
};

const Zone kLondon{Support::Calendar("Europe/London")};
const Zone kSundayFirst{Support::Calendar("Europe/London").withFirstWeekday(1)};

TEST(WeekFocusTest, WeekStartsOnMondayMidnightWhateverTheFirstWeekday)
{
    const struct {
        QDateTime day;
        QString expected;
    } cases[] = {
        {kSundayFirst.at(2026, 3, 8), "Mon 2026-03-02 00:00"},
        {kSundayFirst.at(2026, 3, 2, 0, 0), "Mon 2026-03-02 00:00"},
        {kSundayFirst.at(2026, 3, 2, 23, 59), "Mon 2026-03-02 00:00"},
        {kSundayFirst.at(2026, 1, 1), "Mon 2025-12-29 00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kLondon.wall(WeekFocus(c.day).weekStart(kSundayFirst.calendar)), c.expected) << kLondon.wall(c.day).toStdString();
}

TEST(WeekFocusTest, RangeLabels)
{
    const struct {
        QDateTime day;
        int count;
        QString expected;
    } cases[] = {
        {kSundayFirst.at(2026, 3, 8), 7, "2 \u2013 8 Mar"},
        {kLondon.at(2026, 1, 1), 7, "29 Dec \u2013 4 Jan"},
        {kLondon.at(2026, 3, 4), 1, "2 \u2013 2 Mar"},
        {kLondon.at(2026, 3, 4), 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WeekFocus(c.day).rangeLabel(kSundayFirst.calendar, c.count, kGB), c.expected) << c.expected.toStdString();
}

TEST(WeekFocusTest, TitleAndDistanceSeenFromMondayFifthOfJanuary)
{
    const QDateTime now = kLondon.at(2026, 1, 5, 9, 30);
    const struct {
        QDateTime day;
        int weeks;
        QString title;
        std::optional<QString> distance;
    } cases[] = {
        {kLondon.at(2025, 12, 15), -3, "Week of 15 Dec 2025", "3 weeks back"},
        {kLondon.at(2025, 12, 31), -1, "Last week", "1 week back"},
        {kLondon.at(2026, 1, 11, 23, 59), 0, "This week", std::nullopt},
        {kLondon.at(2026, 1, 12, 0, 0), 1, "Next week", "1 week ahead"},
        {kLondon.at(2026, 1, 21), 2, "Week of 19 Jan", "2 weeks ahead"},
    };
    for (const auto &c : cases) {
        const WeekFocus focus(c.day);
        EXPECT_EQ(focus.weeksFromNow(now, kSundayFirst.calendar), c.weeks) << c.title.toStdString();
        EXPECT_EQ(focus.isPast(now, kLondon.calendar), c.weeks < 0) << c.title.toStdString();
        EXPECT_EQ(focus.title(now, kSundayFirst.calendar, kGB), c.title);
        EXPECT_EQ(focus.distanceLabel(now, kLondon.calendar), c.distance) << c.title.toStdString();
    }
}

TEST(WeekFocusTest, DaysAndShiftsKeepLocalTimeAcrossClockChanges)
{
    const Zone berlin{Support::Calendar("Europe/Berlin")};
    const WeekFocus focus(berlin.at(2026, 3, 25, 15, 0)); // Wednesday; clocks go forward on Sunday 29th
    QStringList days;
    for (const QDateTime &day : focus.days(berlin.calendar, 7))
        days << berlin.wall(day);
    EXPECT_EQ(days, (QStringList{"Mon 2026-03-23 00:00", "Tue 2026-03-24 00:00", "Wed 2026-03-25 00:00",
                                 "Thu 2026-03-26 00:00", "Fri 2026-03-27 00:00", "Sat 2026-03-28 00:00",
                                 "Sun 2026-03-29 00:00"}));
    EXPECT_TRUE(focus.days(berlin.calendar, 0).empty());

    // A skipped midnight starts its day at the first valid time; the days
    // after it still start at midnight.
    const struct {
        const char *zone;
        QDate inWeek;
        int count;
        QStringList expected;
    } skipped[] = {
        {"Asia/Tehran", QDate(2021, 3, 24), 3, {"Mon 2021-03-22 01:00", "Tue 2021-03-23 00:00", "Wed 2021-03-24 00:00"}},
        {"America/Santiago", QDate(2026, 9, 2), 8,
         {"Mon 2026-08-31 00:00", "Tue 2026-09-01 00:00", "Wed 2026-09-02 00:00", "Thu 2026-09-03 00:00",
          "Fri 2026-09-04 00:00", "Sat 2026-09-05 00:00", "Sun 2026-09-06 01:00", "Mon 2026-09-07 00:00"}},
    };
    for (const auto &c : skipped) {
        const Zone zone{Support::Calendar(QString::fromLatin1(c.zone))};
        const WeekFocus week(zone.at(c.inWeek.year(), c.inWeek.month(), c.inWeek.day()));
        QStringList got;
        for (const QDateTime &day : week.days(zone.calendar, c.count))
            got << zone.wall(day);
        EXPECT_EQ(got, c.expected) << c.zone;
    }

    const QDateTime now = berlin.at(2026, 3, 24);
    const WeekFocus later = focus.shifted(1, berlin.calendar);
    EXPECT_EQ(berlin.wall(later.day), "Wed 2026-04-01 15:00");
    EXPECT_EQ(later.shifted(-1, berlin.calendar), focus);
    EXPECT_EQ(later.weeksFromNow(now, berlin.calendar), focus.weeksFromNow(now, berlin.calendar) + 1);
    EXPECT_EQ(focus.shifted(0, berlin.calendar), focus);

    // The second pass of the repeated hour stays where it is.
    const WeekFocus repeated(QDateTime(QDate(2026, 10, 25), QTime(1, 30), Qt::UTC)); // 02:30 CET
    EXPECT_EQ(repeated.shifted(0, berlin.calendar), repeated);
}

TEST(WeekFocusTest, ContainsMeansTheSameWeekStart)
{
    const WeekFocus focus(kLondon.at(2026, 3, 4));
    EXPECT_TRUE(focus.contains(kLondon.at(2026, 3, 2, 0, 0), kSundayFirst.calendar));
    EXPECT_TRUE(focus.contains(kLondon.at(2026, 3, 8, 23, 59), kSundayFirst.calendar));
    EXPECT_FALSE(focus.contains(kLondon.at(2026, 3, 1, 23, 59), kSundayFirst.calendar));
    EXPECT_FALSE(focus.contains(kLondon.at(2026, 3, 9, 0, 0), kSundayFirst.calendar));
    EXPECT_NE(focus, WeekFocus(kLondon.at(2026, 3, 5))); // same week, different day
}

} // namespace
