#include "APPKit/Cards/DueDate.h"
#include "APPKit/Support/JsonDecode.h"

#include "CardFixtures.h"

#include <gtest/gtest.h>

using namespace CardFixtures;
using Cards::DueDate;

TEST(DueDate, ResolvesOnTheWallClockOfItsZone)
{
    struct Case {
        const char *date;
        std::optional<QString> time;
        const char *zone;
        const char *calendarZone;
        std::optional<QDateTime> expected;
    };
    const Case cases[] = {
        {"2025-03-14", std::nullopt, "Europe/Berlin", "UTC", utc(2025, 3, 14, 8)},
        {"2025-03-14", "17:30", "Europe/Berlin", "America/New_York", utc(2025, 3, 14, 16, 30)},
        {"2025-03-14", "17:30", "Europe/Berlin", "UTC", utc(2025, 3, 14, 16, 30)},
        {"2025-03-14", "17:30", "Mars/Base", "America/New_York", utc(2025, 3, 14, 21, 30)},
        {"2025-03-14", std::nullopt, "", "Asia/Tokyo", utc(2025, 3, 14, 0)},
        {"2025-3-4", std::nullopt, "UTC", "UTC", utc(2025, 3, 4, 9)},
        {"2025--03-14", std::nullopt, "UTC", "UTC", utc(2025, 3, 14, 9)},
        {"-2025-03-14-", std::nullopt, "UTC", "UTC", utc(2025, 3, 14, 9)},
        {"+2025-+03-14", std::nullopt, "UTC", "UTC", utc(2025, 3, 14, 9)},
        {"2025-x-03-14", std::nullopt, "UTC", "UTC", utc(2025, 3, 14, 9)}, // pieces that do not read are dropped
        {"2025-02-30", std::nullopt, "UTC", "UTC", utc(2025, 3, 2, 9)},
        {"2025-13-01", std::nullopt, "UTC", "UTC", utc(2026, 1, 1, 9)},
        {"2025-01-32", std::nullopt, "UTC", "UTC", utc(2025, 2, 1, 9)},
        {"2025-03-14", "-1:00", "UTC", "UTC", utc(2025, 3, 13, 23)},
        {"2025-03-14", "09:05", "UTC", "UTC", utc(2025, 3, 14, 9, 5)},
        {"2025-03-14", "9:5", "UTC", "UTC", utc(2025, 3, 14, 9, 5)},
        {"2025-03-14", "23:59", "UTC", "UTC", utc(2025, 3, 14, 23, 59)},
        // A year the calendar can form stays; one it would wrap is no date.
        {"200000-01-01", std::nullopt, "UTC", "UTC", utc(200000, 1, 1, 9)},
        {"9999999-01-01", std::nullopt, "UTC", "UTC", std::nullopt},
        {"9999999-01-01", "12:00", "Europe/Berlin", "UTC", std::nullopt},
        {"2025-999999999-01", std::nullopt, "UTC", "UTC", std::nullopt},
        {"2025-01-2147483647", std::nullopt, "UTC", "UTC", std::nullopt},
        {"2025-03", std::nullopt, "UTC", "UTC", std::nullopt},
        {"14/03/2025", std::nullopt, "UTC", "UTC", std::nullopt},
        {"2025-03-14 ", std::nullopt, "UTC", "UTC", std::nullopt},
        {"2025-03-14-1", std::nullopt, "UTC", "UTC", std::nullopt},
        {"2025-03-99999999999999999999", std::nullopt, "UTC", "UTC", std::nullopt},
        {"9223372036854775807-01-01", std::nullopt, "UTC", "UTC", std::nullopt},
        {"2025-03-14", "24:00", "UTC", "UTC", std::nullopt},
        {"2025-03-14", "12:60", "UTC", "UTC", std::nullopt},
        {"2025-03-14", "9", "UTC", "UTC", std::nullopt},
        {"2025-03-14", "", "UTC", "UTC", std::nullopt},
        {"2025-03-14", "9:00:00", "UTC", "UTC", std::nullopt},
        {"2025-03-14", "9h:00", "UTC", "UTC", std::nullopt},
    };
    for (const Case &c : cases) {
        const DueDate due{c.date, c.time, c.zone};
        EXPECT_EQ(due.resolve(Support::Calendar(c.calendarZone), 9), c.expected)
            << c.date << " " << c.time.value_or("-").toStdString() << " " << c.zone;
    }
}

TEST(DueDate, DaylightSavingGapMovesToTheNextValidTime)
{
    // 02:30 does not exist in Berlin on 30 March 2025; the clock jumps to 03:00 (01:00 UTC).
    const DueDate gap{"2025-03-30", "02:30", "Europe/Berlin"};
    EXPECT_EQ(gap.resolve(Support::Calendar("UTC")), utc(2025, 3, 30, 1, 0));
    // 02:30 occurs twice on 26 October 2025; the first (summer time) is taken.
    const DueDate overlap{"2025-10-26", "02:30", "Europe/Berlin"};
    EXPECT_EQ(overlap.resolve(Support::Calendar("UTC")), utc(2025, 10, 26, 0, 30));
}

TEST(DueDate, HasTimeAndDefaultHour)
{
    EXPECT_TRUE((DueDate{"2025-03-14", "", "UTC"}.hasTime()));
    EXPECT_FALSE((DueDate{"2025-03-14", std::nullopt, "UTC"}.hasTime()));
    EXPECT_EQ((DueDate{"2025-03-14", std::nullopt, "UTC"}.resolve(Support::Calendar("UTC"), 14)),
              utc(2025, 3, 14, 14));
}

TEST(DueDate, JsonKeepsTheTextsAsWritten)
{
    const DueDate due{" 2025-3-4", std::nullopt, "Mars/Base"};
    EXPECT_EQ(due.toJson(), object(R"({"date":" 2025-3-4","timeZone":"Mars/Base"})"));
    EXPECT_EQ(Support::Json::tryDecode<DueDate>(due.toJson()), due);
    EXPECT_EQ(Support::Json::tryDecode<DueDate>(object(R"({"date":"d","time":"t","timeZone":"z","x":1})")),
              (DueDate{"d", "t", "z"}));

    const char *failing[] = {
        R"({"time":"09:00","timeZone":"UTC"})",
        R"({"date":"2025-03-14"})",
        R"({"date":"2025-03-14","timeZone":"UTC","time":900})",
        R"({"date":20250314,"timeZone":"UTC"})",
    };
    for (const char *json : failing)
        EXPECT_FALSE(Support::Json::tryDecode<DueDate>(object(json))) << json;
}

TEST(DueDate, EqualityAndHashAreCanonical)
{
    const DueDate a{"2025-03-14", "09:00", "Am\u00e9rica"};
    const DueDate b{"2025-03-14", "09:00", "Ame\u0301rica"};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, (DueDate{"2025-03-14", std::nullopt, "Am\u00e9rica"}));
    EXPECT_NE((DueDate{"2025-03-14", "", "UTC"}), (DueDate{"2025-03-14", std::nullopt, "UTC"}));
}
