#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardUrgency.h"

#include "CardFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace CardFixtures;
using Cards::Card;
using Cards::CardUrgency;
using Cards::DueDate;
namespace Urgency = Cards::Urgency;

TEST(CardUrgency, CasesOrderTitlesAndRawValues)
{
    struct Case {
        CardUrgency urgency;
        int raw;
        const char *title;
        bool crayon;
    };
    const Case cases[] = {
        {CardUrgency::overdue, 0, "Overdue", true}, {CardUrgency::today, 1, "Today", true},
        {CardUrgency::thisWeek, 2, "This week", false}, {CardUrgency::later, 3, "Later", false},
        {CardUrgency::done, 4, "Done", false},
    };
    ASSERT_EQ(Urgency::allCases().size(), 5);
    for (int i = 0; i < 5; ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(Urgency::allCases()[i], c.urgency);
        EXPECT_EQ(Urgency::rawValue(c.urgency), c.raw);
        EXPECT_EQ(Urgency::fromRawValue(c.raw), c.urgency);
        EXPECT_EQ(Urgency::title(c.urgency), c.title);
        EXPECT_EQ(Urgency::wearsCrayon(c.urgency), c.crayon);
    }
    EXPECT_FALSE(Urgency::fromRawValue(5));
    EXPECT_FALSE(Urgency::fromRawValue(-1));

    QList<CardUrgency> shuffled{CardUrgency::done, CardUrgency::today, CardUrgency::later, CardUrgency::overdue,
                                CardUrgency::thisWeek};
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, Urgency::allCases());
}

TEST(CardUrgency, UrgencyAndLatenessFollowTheDeadline)
{
    const Support::Calendar london("Europe/London");
    const DueDate nineOClock{"2025-03-14", "09:00", "Europe/London"};
    const DueDate wholeDay{"2025-03-14", std::nullopt, "Europe/London"};
    struct Case {
        const char *name;
        std::optional<DueDate> due;
        Card::Status status;
        QDateTime now;
        CardUrgency urgency;
        std::optional<QString> lateness;
    };
    const Case cases[] = {
        {"closed and long past", nineOClock, Card::Status::closed, utc(2025, 3, 21, 9), CardUrgency::done,
         std::nullopt},
        {"no due date", std::nullopt, Card::Status::open, utc(2025, 3, 14, 9), CardUrgency::later, std::nullopt},
        {"unresolvable due date", DueDate{"2025-13", std::nullopt, "UTC"}, Card::Status::open, utc(2025, 3, 14, 9),
         CardUrgency::later, std::nullopt},
        {"at the due time", nineOClock, Card::Status::open, utc(2025, 3, 14, 9), CardUrgency::today, std::nullopt},
        {"one hour after", nineOClock, Card::Status::open, utc(2025, 3, 14, 10), CardUrgency::overdue,
         "1 hour late"},
        {"one second after", nineOClock, Card::Status::open, utc(2025, 3, 14, 9, 0, 1), CardUrgency::overdue,
         "just now"},
        {"five hours after", nineOClock, Card::Status::open, utc(2025, 3, 14, 14, 30), CardUrgency::overdue,
         "5 hours late"},
        {"23:59 after", nineOClock, Card::Status::open, utc(2025, 3, 15, 8, 59), CardUrgency::overdue,
         "23 hours late"},
        {"24 hours after", nineOClock, Card::Status::open, utc(2025, 3, 15, 9), CardUrgency::overdue, "1 day late"},
        {"47 hours after", nineOClock, Card::Status::open, utc(2025, 3, 16, 8), CardUrgency::overdue, "1 day late"},
        {"48 hours after", nineOClock, Card::Status::open, utc(2025, 3, 16, 9), CardUrgency::overdue,
         "2 days late"},
        {"whole day, last second", wholeDay, Card::Status::open, utc(2025, 3, 14, 23, 59, 59), CardUrgency::today,
         std::nullopt},
        {"whole day, next second", wholeDay, Card::Status::open, utc(2025, 3, 15, 0, 0, 0), CardUrgency::overdue,
         "just now"},
        {"whole day, an hour later", wholeDay, Card::Status::open, utc(2025, 3, 15, 0, 59, 59),
         CardUrgency::overdue, "1 hour late"},
        {"whole day, morning of", wholeDay, Card::Status::open, utc(2025, 3, 14, 6), CardUrgency::today,
         std::nullopt},
        {"deadline exactly a week ahead", nineOClock, Card::Status::open, utc(2025, 3, 7, 9),
         CardUrgency::thisWeek, std::nullopt},
        {"deadline a week and a second ahead", nineOClock, Card::Status::open, utc(2025, 3, 7, 8, 59, 59),
         CardUrgency::later, std::nullopt},
        {"whole day six days ahead", wholeDay, Card::Status::open, utc(2025, 3, 8, 12), CardUrgency::thisWeek,
         std::nullopt},
        {"whole day seven days ahead", wholeDay, Card::Status::open, utc(2025, 3, 7, 12), CardUrgency::later,
         std::nullopt},
        {"tomorrow", nineOClock, Card::Status::open, utc(2025, 3, 13, 20), CardUrgency::thisWeek, std::nullopt},
    };
    for (const Case &c : cases) {
        const Card subject = card(c.due, c.status);
        EXPECT_EQ(subject.urgency(c.now, london), c.urgency) << c.name;
        EXPECT_EQ(subject.lateness(c.now, london), c.lateness) << c.name;
    }
}

TEST(CardUrgency, DaysAcrossADaylightSavingChangeCountAsCalendarDays)
{
    // London moves to summer time on 30 March 2025: 09:00 on the 29th to
    // 09:00 on the 31st is 47 hours but two calendar days.
    const Support::Calendar london("Europe/London");
    const Card due = card(DueDate{"2025-03-29", "09:00", "Europe/London"});
    EXPECT_EQ(due.lateness(utc(2025, 3, 31, 8), london), "2 days late");
    EXPECT_EQ(due.lateness(utc(2025, 3, 31, 7, 59), london), "1 day late");
}

TEST(CardUrgency, WholeDayDeadlineIsTheEndOfTheDayInTheUsersCalendar)
{
    // 09:00 on 15 March in Tokyo is 20:00 on 14 March in New York, so the
    // deadline is 23:59:59 on the 14th there.
    const Support::Calendar newYork("America/New_York");
    const Card due = card(DueDate{"2025-03-15", std::nullopt, "Asia/Tokyo"});
    EXPECT_EQ(due.deadline(newYork), utc(2025, 3, 15, 3, 59, 59));
    EXPECT_EQ(due.urgency(utc(2025, 3, 15, 3, 59, 59), newYork), CardUrgency::today);
    EXPECT_EQ(due.urgency(utc(2025, 3, 15, 4, 0, 0), newYork), CardUrgency::overdue);
    EXPECT_EQ(due.lateness(utc(2025, 3, 15, 4, 0, 0), newYork), "just now");
}
