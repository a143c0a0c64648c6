#include "APPKit/Capture/HotKeyProcessor.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace Capture {

struct HotKeyProcessorInspector {
    static int state(const HotKeyProcessor &machine) { return static_cast<int>(machine.m_state.kind); }
    static double time(const HotKeyProcessor &machine) { return machine.m_state.time; }
};

} // namespace Capture

namespace {

using Capture::HotKeyProcessor;
using Action = HotKeyProcessor::Action;
using Event = HotKeyProcessor::Event;
using Inspect = Capture::HotKeyProcessorInspector;

enum State { pressed, awaitingSecondTap, idle, latching, latched, unlatching };

// Events that bring a fresh machine (0.35 s / 0.35 s) into each state; the
// last event happens at time 10 so each cell's event can be stamped after it.
std::vector<Event> pathTo(State state)
{
    switch (state) {
    case idle: return {};
    case pressed: return {Event::keyDown(0)};
    case awaitingSecondTap: return {Event::keyDown(-0.1), Event::keyUp(0)};
    case latching: return {Event::keyDown(-0.2), Event::keyUp(-0.1), Event::keyDown(0)};
    case latched: return {Event::keyDown(-0.3), Event::keyUp(-0.2), Event::keyDown(-0.1), Event::keyUp(0)};
    case unlatching:
        return {Event::keyDown(-0.4), Event::keyUp(-0.3), Event::keyDown(-0.2), Event::keyUp(-0.1), Event::keyDown(0)};
    }
    return {};
}

struct Cell {
    State from;
    Event event;
    Action action;
    State to;
    std::optional<double> deadline;
};

TEST(HotKeyProcessor, EveryCellOfTheTransitionTable)
{
    const std::vector<Cell> table = {
        {idle, Event::keyDown(0.5), Action::beginCapture, pressed, std::nullopt},
        {idle, Event::keyUp(0.5), Action::none, idle, std::nullopt},
        {idle, Event::timeout(0.5), Action::none, idle, std::nullopt},
        {pressed, Event::keyDown(0.1), Action::endCapture, idle, std::nullopt},
        {pressed, Event::keyUp(0.2), Action::none, awaitingSecondTap, 0.55},
        {pressed, Event::keyUp(0.35), Action::endCapture, idle, std::nullopt}, // exactly the limit is a hold
        {pressed, Event::timeout(1), Action::none, pressed, std::nullopt},
        {awaitingSecondTap, Event::keyDown(0.35), Action::none, latching, std::nullopt}, // exactly the window latches
        {awaitingSecondTap, Event::keyDown(0.4), Action::none, pressed, std::nullopt},
        {awaitingSecondTap, Event::keyUp(0.1), Action::endCapture, idle, std::nullopt},
        {awaitingSecondTap, Event::timeout(0.35), Action::endCapture, idle, std::nullopt},
        {awaitingSecondTap, Event::timeout(0.2), Action::none, awaitingSecondTap, 0.35},
        {latching, Event::keyDown(0.1), Action::endCapture, idle, std::nullopt},
        {latching, Event::keyUp(0.1), Action::latch, latched, std::nullopt},
        {latching, Event::timeout(0.1), Action::none, latching, std::nullopt},
        {latched, Event::keyDown(2), Action::none, unlatching, std::nullopt},
        {latched, Event::keyUp(2), Action::endCapture, idle, std::nullopt},
        {latched, Event::timeout(2), Action::none, latched, std::nullopt},
        {unlatching, Event::keyDown(2), Action::endCapture, idle, std::nullopt},
        {unlatching, Event::keyUp(2), Action::endCapture, idle, std::nullopt},
        {unlatching, Event::timeout(2), Action::none, unlatching, std::nullopt},
    };
    for (const Cell &cell : table) {
        HotKeyProcessor machine(0.35, 0.35);
        for (const Event &event : pathTo(cell.from))
            machine.handle(event);
        ASSERT_EQ(Inspect::state(machine), cell.from);
        SCOPED_TRACE(testing::Message() << "from " << cell.from << " event " << int(cell.event.kind) << " at " << cell.event.at);
        EXPECT_EQ(machine.handle(cell.event), cell.action);
        EXPECT_EQ(Inspect::state(machine), cell.to);
        ASSERT_EQ(machine.pendingDeadline().has_value(), cell.deadline.has_value());
        if (cell.deadline) {
            EXPECT_DOUBLE_EQ(*machine.pendingDeadline(), *cell.deadline);
        }
        EXPECT_EQ(machine.isCapturing(), cell.to != idle);
        EXPECT_EQ(machine.isLatched(), cell.to == latched || cell.to == unlatching);
    }
}

TEST(HotKeyProcessor, Gestures)
{
    HotKeyProcessor tap(0.35, 0.35);
    EXPECT_EQ(tap.handle(Event::keyDown(0)), Action::beginCapture);
    EXPECT_EQ(tap.handle(Event::keyUp(0.1)), Action::none);
    EXPECT_EQ(tap.handle(Event::timeout(0.3)), Action::none); // early: nothing, same deadline
    EXPECT_DOUBLE_EQ(tap.pendingDeadline().value(), 0.45);
    EXPECT_TRUE(tap.isCapturing());
    EXPECT_EQ(tap.handle(Event::timeout(0.45)), Action::endCapture);

    HotKeyProcessor latch(0.35, 0.35);
    for (const auto &[event, action] : std::vector<std::pair<Event, Action>>{
             {Event::keyDown(0), Action::beginCapture}, {Event::keyUp(0.1), Action::none},
             {Event::keyDown(0.45), Action::none}, {Event::keyUp(0.5), Action::latch},
             {Event::keyDown(3.0), Action::none}})
        EXPECT_EQ(latch.handle(event), action);
    EXPECT_TRUE(latch.isLatched());
    EXPECT_EQ(latch.handle(Event::keyUp(3.1)), Action::endCapture);
    EXPECT_FALSE(latch.isCapturing());

    // A second press after the window is a new press of the running capture.
    HotKeyProcessor late(0.35, 0.35);
    late.handle(Event::keyDown(0));
    late.handle(Event::keyUp(0.1));
    EXPECT_EQ(late.handle(Event::keyDown(0.5)), Action::none);
    EXPECT_EQ(Inspect::state(late), pressed);
    EXPECT_DOUBLE_EQ(Inspect::time(late), 0.5);
    EXPECT_EQ(late.handle(Event::keyUp(2.0)), Action::endCapture);
}

TEST(HotKeyProcessor, ResetEndsAnyRunningGesture)
{
    for (State state : {pressed, awaitingSecondTap, idle, latching, latched, unlatching}) {
        HotKeyProcessor machine(0.35, 0.35);
        for (const Event &event : pathTo(state))
            machine.handle(event);
        EXPECT_EQ(machine.reset(), state == idle ? Action::none : Action::endCapture) << state;
        EXPECT_FALSE(machine.pendingDeadline());
        EXPECT_FALSE(machine.isCapturing());
    }
}

} // namespace
