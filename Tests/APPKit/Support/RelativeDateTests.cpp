#include "APPKit/Support/RelativeDate.h"

#include <gtest/gtest.h>

using Support::RelativeDate::format;
using Support::RelativeDate::Style;

TEST(RelativeDate, LargestNonZeroUnitWithNamedDays)
{
    const QDateTime now = QDateTime::fromString("2026-12-12T12:00:00Z", Qt::ISODate);
    struct Case { qint64 offsetSeconds; Style style; const char *expected; };
    const Case cases[] = {
        {-86400, Style::wide, "yesterday"},
        {86400, Style::wide, "tomorrow"},
        {0, Style::wide, "now"},
        {-3 * 3600 - 59 * 60, Style::wide, "3 hours ago"},
        {5 * 60, Style::wide, "in 5 minutes"},
        {-3 * 86400, Style::wide, "3 days ago"},
        {-15 * 86400, Style::wide, "2 weeks ago"},
        {-400 * 86400, Style::wide, "last year"},
        {-800 * 86400, Style::wide, "2 years ago"},
        {-2 * 3600, Style::shortUnits, "2 hr. ago"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(format(now.addSecs(c.offsetSeconds), now, c.style, "en_US"), QString::fromUtf8(c.expected))
            << c.offsetSeconds;
}

TEST(RelativeDate, InvalidInstantGivesNothing)
{
    EXPECT_TRUE(format(QDateTime(), QDateTime::currentDateTimeUtc(), Style::wide, "en_US").isEmpty());
}
