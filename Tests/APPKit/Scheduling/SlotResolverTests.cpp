#include "APPKit/Scheduling/SlotResolver.h"
#include "APPKit/Support/Calendar.h"

#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

const QString kBerlin = QStringLiteral("Europe/Berlin");

// "2026-03-02 10:00" as wall time in Berlin.
QDateTime at(const QString &wall)
{
    const QDate date = QDate::fromString(wall.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(wall.mid(11), "HH:mm");
    return *Support::Calendar(kBerlin).date(date.year(), date.month(), date.day(), time.hour(), time.minute());
}

QString wall(const QDateTime &instant)
{
    return Support::Calendar(kBerlin).formatPattern(instant, "yyyy-MM-dd HH:mm");
}

struct Busy {
    QString start;
    QString end;
    std::optional<Location> location = std::nullopt;
    bool allDay = false;
};

std::vector<BusyInterval> spans(const std::vector<Busy> &busy)
{
    std::vector<BusyInterval> out;
    for (const Busy &b : busy)
        out.emplace_back(at(b.start), at(b.end), b.location, b.allDay);
    return out;
}

WorkingHours everyDay(int from, int to)
{
    std::map<int, std::vector<WorkingHours::Window>> days;
    for (int weekday = 1; weekday <= 7; ++weekday)
        days.emplace(weekday, std::vector<WorkingHours::Window>{WorkingHours::Window(from, to)});
    return WorkingHours(days);
}

// Records every question and answers the same figure.
class FixedTravel : public TravelTimeProvider {
public:
    explicit FixedTravel(std::optional<double> answer) : m_answer(answer) {}
    std::optional<double> travelTime(const Location &, const Location &, const QDateTime &arrivingBy) const override
    {
        asked.push_back(arrivingBy);
        return m_answer;
    }
    mutable std::vector<QDateTime> asked;

private:
    std::optional<double> m_answer;
};

struct Case {
    const char *name;
    QString windowStart;
    QString windowEnd;
    std::vector<Busy> busy;
    WorkingHours hours;
    double buffer;
    double minimum;
    double required;
    QStringList expected; // "start .. end" in Berlin wall time
    std::vector<Busy> protectedBlocks = {};
};

QStringList resolve(const Case &c, const std::optional<Location> &meeting = std::nullopt,
                    std::shared_ptr<const TravelTimeProvider> travel = std::make_shared<NoTravel>())
{
    const SlotResolver resolver(std::move(travel));
    const SlotResolver::Query query(DateInterval(at(c.windowStart), at(c.windowEnd)), c.required, meeting, kBerlin);
    const SchedulingConstraints constraints(c.hours, spans(c.protectedBlocks), c.minimum, c.buffer);
    QStringList out;
    for (const TimeSlot &slot : resolver.resolve(query, spans(c.busy), constraints))
        out << wall(slot.start) + " .. " + wall(slot.end);
    return out;
}

TEST(SlotResolverTest, Cases)
{
    const Case cases[] = {
        {"buffered spans that touch merge into one blocker", "2026-03-02 00:00", "2026-03-03 00:00",
         {{"2026-03-02 10:00", "2026-03-02 11:00"}, {"2026-03-02 11:20", "2026-03-02 12:00"}},
         everyDay(480, 1200), 600, 1800, 0,
         {"2026-03-02 08:00 .. 2026-03-02 09:50", "2026-03-02 12:10 .. 2026-03-02 20:00"}},
        {"an all-day span blocks whole days plus the buffer", "2026-03-02 00:00", "2026-03-04 00:00",
         {{"2026-03-02 00:00", "2026-03-03 00:00", std::nullopt, true}},
         everyDay(0, 1440), 600, 1800, 0,
         {"2026-03-03 00:10 .. 2026-03-04 00:00"}},
        {"an all-day span starting before the window covers only its days inside", "2026-03-04 00:00", "2026-03-06 00:00",
         {{"2026-03-02 15:00", "2026-03-05 00:00", std::nullopt, true}},
         everyDay(0, 1440), 0, 60, 0,
         {"2026-03-05 00:00 .. 2026-03-06 00:00"}},
        {"no busy time: the window cut at midnights", "2026-03-02 12:00", "2026-03-04 12:00",
         {}, everyDay(0, 1440), 600, 60, 0,
         {"2026-03-02 12:00 .. 2026-03-03 00:00", "2026-03-03 00:00 .. 2026-03-04 00:00",
          "2026-03-04 00:00 .. 2026-03-04 12:00"}},
        {"partly overlapping and nested spans", "2026-03-02 00:00", "2026-03-03 00:00",
         {{"2026-03-02 09:00", "2026-03-02 11:00"}, {"2026-03-02 10:00", "2026-03-02 12:00"},
          {"2026-03-02 14:00", "2026-03-02 17:00"}, {"2026-03-02 15:00", "2026-03-02 16:00"}},
         everyDay(480, 1200), 0, 60, 0,
         {"2026-03-02 08:00 .. 2026-03-02 09:00", "2026-03-02 12:00 .. 2026-03-02 14:00",
          "2026-03-02 17:00 .. 2026-03-02 20:00"}},
        {"a span across the window start moves the cursor; one outside changes nothing", "2026-03-02 09:00", "2026-03-02 18:00",
         {{"2026-03-02 08:00", "2026-03-02 10:00"}, {"2026-03-02 19:00", "2026-03-02 20:00"}},
         everyDay(480, 1200), 600, 60, 0,
         {"2026-03-02 10:10 .. 2026-03-02 18:00"}},
        {"protected blocks count as busy", "2026-03-02 00:00", "2026-03-03 00:00",
         {}, everyDay(480, 1200), 0, 60, 0,
         {"2026-03-02 08:00 .. 2026-03-02 13:00", "2026-03-02 14:00 .. 2026-03-02 20:00"},
         {{"2026-03-02 13:00", "2026-03-02 14:00"}}},
        {"empty and reversed spans count for nothing", "2026-03-02 00:00", "2026-03-03 00:00",
         {{"2026-03-02 10:00", "2026-03-02 10:00"}, {"2026-03-02 12:00", "2026-03-02 11:00"}},
         everyDay(480, 1200), 600, 60, 0,
         {"2026-03-02 08:00 .. 2026-03-02 20:00"}},
        {"a weekday without a key has no slots", "2026-03-02 00:00", "2026-03-04 00:00",
         {}, WorkingHours({{2, {WorkingHours::Window(480, 1200)}}}), 0, 60, 0,
         {"2026-03-02 08:00 .. 2026-03-02 20:00"}},
        {"a free span over night keeps both ends of the working day", "2026-03-02 00:00", "2026-03-04 00:00",
         {{"2026-03-02 00:00", "2026-03-02 18:00"}, {"2026-03-03 09:00", "2026-03-04 00:00"}},
         everyDay(480, 1200), 0, 60, 0,
         {"2026-03-02 18:00 .. 2026-03-02 20:00", "2026-03-03 08:00 .. 2026-03-03 09:00"}},
        {"windows on a spring-forward day are minutes from midnight", "2026-03-29 00:00", "2026-03-30 00:00",
         {}, everyDay(480, 1200), 0, 60, 0,
         {"2026-03-29 09:00 .. 2026-03-29 21:00"}},
        {"windows on a fall-back day are minutes from midnight", "2026-10-25 00:00", "2026-10-26 00:00",
         {}, everyDay(480, 1200), 0, 60, 0,
         {"2026-10-25 07:00 .. 2026-10-25 19:00"}},
        {"the longer of minimum and required duration decides, inclusive", "2026-03-02 00:00", "2026-03-03 00:00",
         {{"2026-03-02 08:00", "2026-03-02 10:00"}, {"2026-03-02 10:59", "2026-03-02 12:00"},
          {"2026-03-02 13:00", "2026-03-02 20:00"}},
         everyDay(480, 1200), 0, 3600, 1800,
         {"2026-03-02 12:00 .. 2026-03-02 13:00"}},
        {"no working hours at all", "2026-03-02 00:00", "2026-03-09 00:00",
         {}, WorkingHours({}), 0, 60, 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolve(c), c.expected) << c.name;
}

TEST(SlotResolverTest, TravelShortensAgainstTheNearestLocatedBlockers)
{
    const Location home("home", 52.52, 13.40);
    const Location office("office", 52.50, 13.30);
    const Location client("client", 52.55, 13.45);
    const Case base{"", "2026-03-02 00:00", "2026-03-03 00:00", {}, everyDay(480, 1200), 0, 60, 0, {}};

    struct TravelCase {
        const char *name;
        std::vector<Busy> busy;
        QStringList expected;
    };
    const TravelCase cases[] = {
        {"both sides shortened by the full travel time",
         {{"2026-03-02 08:00", "2026-03-02 10:00", office}, {"2026-03-02 12:00", "2026-03-02 20:00", home}},
         {"2026-03-02 10:15 .. 2026-03-02 11:45"}},
        {"a gap shorter than the two journeys vanishes",
         {{"2026-03-02 08:00", "2026-03-02 10:00", office}, {"2026-03-02 10:20", "2026-03-02 20:00", home}},
         {}},
        {"only the nearest blocker counts, even without a location",
         {{"2026-03-02 08:00", "2026-03-02 09:00", office}, {"2026-03-02 09:00", "2026-03-02 10:00"},
          {"2026-03-02 12:00", "2026-03-02 20:00", home}},
         {"2026-03-02 10:00 .. 2026-03-02 11:45"}},
    };
    for (const TravelCase &c : cases) {
        Case query = base;
        query.busy = c.busy;
        auto travel = std::make_shared<FixedTravel>(900);
        EXPECT_EQ(resolve(query, client, travel), c.expected) << c.name;
    }

    // Absent and zero travel times leave the slot alone; without a meeting
    // place the provider is never asked.
    Case query = base;
    query.busy = cases[0].busy;
    for (std::optional<double> answer : {std::optional<double>(), std::optional<double>(0.0)}) {
        auto travel = std::make_shared<FixedTravel>(answer);
        EXPECT_EQ(resolve(query, client, travel), QStringList{"2026-03-02 10:00 .. 2026-03-02 12:00"});
        EXPECT_EQ(travel->asked, (std::vector<QDateTime>{at("2026-03-02 10:00"), at("2026-03-02 12:00")}));
    }
    auto unasked = std::make_shared<FixedTravel>(900);
    resolve(query, std::nullopt, unasked);
    EXPECT_TRUE(unasked->asked.empty());
}

// In Santiago the clocks go forward at midnight on Sunday 2026-09-06, so that
// day starts at 01:00; every later day starts at its own midnight again.
TEST(SlotResolverTest, DaysAfterASkippedMidnightStartAtMidnight)
{
    const Support::Calendar santiago(QStringLiteral("America/Santiago"));
    const auto local = [&](int day, int hour) { return *santiago.date(2026, 9, day, hour, 0); };
    const auto wallTime = [&](const QDateTime &t) { return santiago.formatPattern(t, "EEE dd HH:mm"); };
    const SlotResolver resolver(std::make_shared<NoTravel>());
    const SlotResolver::Query query(DateInterval(local(5, 0), local(9, 0)), 0, std::nullopt,
                                    QStringLiteral("America/Santiago"));
    const auto freeTime = [&](const std::vector<BusyInterval> &busy) {
        QStringList out;
        for (const TimeSlot &slot : resolver.resolve(query, busy, SchedulingConstraints(everyDay(480, 1200), {}, 60, 0)))
            out << wallTime(slot.start) + " .. " + wallTime(slot.end);
        return out;
    };
    EXPECT_EQ(freeTime({}), (QStringList{"Sat 05 08:00 .. Sat 05 20:00", "Sun 06 09:00 .. Sun 06 21:00",
                                      "Mon 07 08:00 .. Mon 07 20:00", "Tue 08 08:00 .. Tue 08 20:00"}));
    // An all-day span on Sunday ends at Monday's midnight.
    EXPECT_EQ(freeTime({BusyInterval(local(6, 12), local(6, 13), std::nullopt, true)}),
              (QStringList{"Sat 05 08:00 .. Sat 05 20:00", "Mon 07 08:00 .. Mon 07 20:00",
                           "Tue 08 08:00 .. Tue 08 20:00"}));
}

} // namespace
