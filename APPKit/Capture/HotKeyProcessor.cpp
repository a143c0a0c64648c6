#include "APPKit/Capture/HotKeyProcessor.h"

namespace Capture {

using Kind = HotKeyProcessor::Event::Kind;

namespace {
// Times are doubles: 0.45 - 0.1 is a hair above 0.35. The boundaries are
// decided with a nanosecond of slack so that a difference that is exactly the
// limit in decimal falls on the side the rules give it.
constexpr double slack = 1e-9;
} // namespace

HotKeyProcessor::Action HotKeyProcessor::toIdle()
{
    m_state = {};
    m_pendingDeadline.reset();
    return Action::endCapture;
}

HotKeyProcessor::Action HotKeyProcessor::handle(const Event &event)
{
    const double t = event.at;
    switch (m_state.kind) {
    case State::Kind::idle:
        if (event.kind == Kind::keyDown) {
            m_state = {State::Kind::pressed, t};
            m_pendingDeadline.reset();
            return Action::beginCapture;
        }
        if (event.kind == Kind::keyUp)
            m_pendingDeadline.reset();
        return Action::none;

    case State::Kind::pressed:
        if (event.kind == Kind::keyDown)
            return toIdle();
        if (event.kind == Kind::keyUp) {
            if (t - m_state.time < tapMaxDuration - slack) {
                m_state = {State::Kind::awaitingSecondTap, t};
                m_pendingDeadline = t + latchWindow;
                return Action::none;
            }
            return toIdle();
        }
        return Action::none;

    case State::Kind::awaitingSecondTap:
        if (event.kind == Kind::keyDown) {
            m_pendingDeadline.reset();
            if (t - m_state.time <= latchWindow + slack)
                m_state = {State::Kind::latching, 0};
            else
                m_state = {State::Kind::pressed, t};
            return Action::none;
        }
        if (event.kind == Kind::keyUp)
            return toIdle();
        if (t - m_state.time >= latchWindow - slack)
            return toIdle();
        return Action::none;

    case State::Kind::latching:
        if (event.kind == Kind::keyDown)
            return toIdle();
        if (event.kind == Kind::keyUp) {
            m_state = {State::Kind::latched, 0};
            m_pendingDeadline.reset();
            return Action::latch;
        }
        return Action::none;

    case State::Kind::latched:
        if (event.kind == Kind::keyDown) {
            m_state = {State::Kind::unlatching, 0};
            return Action::none;
        }
        if (event.kind == Kind::keyUp)
            return toIdle();
        return Action::none;

    case State::Kind::unlatching:
        if (event.kind == Kind::timeout)
            return Action::none;
        return toIdle();
    }
    return Action::none;
}

HotKeyProcessor::Action HotKeyProcessor::reset()
{
    const bool wasIdle = m_state.kind == State::Kind::idle;
    m_state = {};
    m_pendingDeadline.reset();
    return wasIdle ? Action::none : Action::endCapture;
}

} // namespace Capture
