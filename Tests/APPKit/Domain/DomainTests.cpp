#include "APPKit/Domain/BusyInterval.h"
#include "APPKit/Domain/TimeSlot.h"
#include "APPKit/Domain/WorkingHours.h"

#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kNine(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

TEST(WorkingHoursTest, WindowsOutOfOrderStopTheProcess)
{
    EXPECT_DEATH(WorkingHours::Window(600, 600), "");
    EXPECT_DEATH(WorkingHours::weekdays(1020, 540), "");
}

TEST(WorkingHoursTest, WindowMayReachIntoTheNextDay)
{
    const WorkingHours::Window late(1200, 1500);
    EXPECT_EQ(late.startMinute(), 1200);
    EXPECT_EQ(late.endMinute(), 1500);
}

TEST(WorkingHoursTest, WeekdaysHoldOneWindowMondayToFriday)
{
    const WorkingHours hours = WorkingHours::weekdays(540, 1020);
    std::vector<int> keys;
    for (const auto &[weekday, windows] : hours.byWeekday) {
        keys.push_back(weekday);
        EXPECT_EQ(windows, std::vector<WorkingHours::Window>{WorkingHours::Window(540, 1020)});
    }
    EXPECT_EQ(keys, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_TRUE(hours.windows(1).empty());

    const WorkingHours every = WorkingHours::everyDay(480, 1200);
    for (int weekday = 1; weekday <= 7; ++weekday)
        EXPECT_EQ(every.windows(weekday), std::vector<WorkingHours::Window>{WorkingHours::Window(480, 1200)}) << weekday;
}

TEST(ValueTypesTest, EqualityCoversEveryField)
{
    const Location office("office", 52.5, 13.4);
    EXPECT_NE(office, Location("office", 52.5, 13.5));
    EXPECT_EQ(qHash(office), qHash(Location("office", 52.5, 13.4)));

    const QDateTime ten = kNine.addSecs(3600);
    EXPECT_NE(BusyInterval(kNine, ten, office, false), BusyInterval(kNine, ten, std::nullopt, false));
    EXPECT_NE(BusyInterval(kNine, ten, std::nullopt, true), BusyInterval(kNine, ten, std::nullopt, false));
    EXPECT_EQ(BusyInterval(kNine, kNine, std::nullopt, false).start, kNine); // empty spans are values too
}

TEST(ValueTypesTest, SlotDurationInSeconds)
{
    EXPECT_EQ(TimeSlot(kNine, kNine.addSecs(1800)).duration(), 1800.0);
    EXPECT_EQ(TimeSlot(kNine, kNine.addMSecs(1500)).duration(), 1.5);
}

} // namespace
