#include "APPKit/Support/Calendar.h"

#include <gtest/gtest.h>

using Support::Calendar;

namespace {
QDateTime utc(const char *iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    t.setTimeSpec(Qt::UTC);
    return t;
}
} // namespace

TEST(Calendar, ComponentsCarryOver)
{
    const Calendar berlin(QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(berlin.date(2025, 3, 14, 9, 0), utc("2025-03-14T08:00:00"));
    EXPECT_EQ(berlin.date(2025, 2, 30, 9, 0), utc("2025-03-02T08:00:00"));
    EXPECT_EQ(berlin.date(2025, 13, 1, 9, 0), utc("2026-01-01T08:00:00"));
    EXPECT_EQ(berlin.date(2025, 1, 32, 9, 0), utc("2025-02-01T08:00:00"));
    EXPECT_EQ(berlin.date(2025, 3, 14, -1, 0), utc("2025-03-13T22:00:00"));
    EXPECT_FALSE(berlin.date(1LL << 40, 1, 1).has_value());
}

TEST(Calendar, SkippedWallTimeMovesForwardRepeatedTakesFirst)
{
    const Calendar berlin(QStringLiteral("Europe/Berlin"));
    // 2026-03-29 02:30 does not exist in Berlin; the next valid time is 03:00 CEST = 01:00Z.
    EXPECT_EQ(berlin.date(2026, 3, 29, 2, 30), utc("2026-03-29T01:00:00"));
    // 2026-10-25 02:30 happens twice; the first is CEST = 00:30Z.
    EXPECT_EQ(berlin.date(2026, 10, 25, 2, 30), utc("2026-10-25T00:30:00"));
}

TEST(Calendar, DayArithmeticKeepsWallTime)
{
    const Calendar berlin(QStringLiteral("Europe/Berlin"));
    const QDateTime before = utc("2026-03-28T08:00:00"); // 09:00 CET
    EXPECT_EQ(berlin.addingDays(before, 1), utc("2026-03-29T07:00:00")); // 09:00 CEST
    EXPECT_EQ(berlin.wholeDaysBetween(before, utc("2026-03-29T07:00:00")), 1);
    EXPECT_EQ(berlin.wholeDaysBetween(utc("2026-03-29T07:00:00"), before), -1);
    EXPECT_EQ(berlin.wholeHoursBetween(before, utc("2026-03-28T09:59:59")), 1);
    EXPECT_FALSE(berlin.isSameDay(utc("2026-03-28T22:30:00"), utc("2026-03-28T23:10:00")));
    EXPECT_TRUE(berlin.isSameDay(utc("2026-03-28T22:30:00"), utc("2026-03-28T00:10:00")));
    EXPECT_EQ(berlin.startOfDay(utc("2026-03-29T12:00:00")), utc("2026-03-28T23:00:00"));
    EXPECT_EQ(berlin.settingTime(utc("2026-03-14T12:00:00"), 23, 59, 59), utc("2026-03-14T22:59:59"));
}

TEST(Calendar, WeeksAndParts)
{
    const Calendar monday = Calendar(QStringLiteral("Europe/London")).withFirstWeekday(2);
    EXPECT_EQ(monday.startOfWeek(utc("2026-03-08T12:00:00")), utc("2026-03-02T00:00:00"));
    const auto p = monday.parts(utc("2026-03-08T12:00:00"));
    EXPECT_EQ(p.weekday, 1); // Sunday
    EXPECT_EQ(p.day, 8);

    EXPECT_EQ(Calendar::localeFirstWeekday(QStringLiteral("en_US")), 1);
    EXPECT_EQ(Calendar::localeFirstWeekday(QStringLiteral("de_DE")), 2);
    EXPECT_EQ(Calendar::localeFirstWeekday(QStringLiteral("ar_EG")), 7);
}

TEST(Calendar, ZonesAndFormatting)
{
    EXPECT_TRUE(Calendar::isKnownZone(QStringLiteral("Europe/Berlin")));
    EXPECT_FALSE(Calendar::isKnownZone(QStringLiteral("Mars/Base")));
    EXPECT_FALSE(Calendar::isKnownZone(QString()));
    const Calendar berlin(QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(berlin.isoLocalWithOffset(utc("2026-03-05T13:07:09.750")), QStringLiteral("2026-03-05T14:07:09+01:00"));
    EXPECT_EQ(Calendar(QStringLiteral("UTC")).isoLocalWithOffset(utc("2026-03-05T13:07:09")), QStringLiteral("2026-03-05T13:07:09Z"));
    EXPECT_EQ(berlin.format(utc("2026-03-05T13:07:09"), QStringLiteral("EEEdMMM"), QStringLiteral("en_GB")), QStringLiteral("Thu, 5 Mar"));
    EXPECT_EQ(berlin.format(utc("2026-03-05T13:07:09"), QStringLiteral("jmm"), QStringLiteral("en_US")), QStringLiteral("2:07\u202FPM"));
    EXPECT_EQ(berlin.formatPattern(utc("2026-03-05T23:30:00"), QStringLiteral("yyyy-MM-dd")), QStringLiteral("2026-03-06"));
}
