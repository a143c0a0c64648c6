#pragma once
// The hold key's gestures as a small state machine: hold to talk (press,
// speak, release) and double tap to latch (tap twice, speak hands-free, press
// and release once more to stop). A plain value with no clock of its own: the
// owner stamps every event with its monotonic clock, arms a one-shot timer for
// `pendingDeadline` after each call and delivers `timeout` when it fires.

#include <optional>

namespace Capture {

class HotKeyProcessor {
public:
    struct Event {
        enum class Kind { keyDown, keyUp, timeout };
        Kind kind;
        double at; // seconds on the owner's monotonic clock

        static Event keyDown(double at) { return {Kind::keyDown, at}; }
        static Event keyUp(double at) { return {Kind::keyUp, at}; }
        static Event timeout(double at) { return {Kind::timeout, at}; }
        bool operator==(const Event &) const = default;
    };

    enum class Action { beginCapture, latch, endCapture, none };

    HotKeyProcessor(double tapMaxDuration, double latchWindow)
        : tapMaxDuration(tapMaxDuration), latchWindow(latchWindow) {}

    // A press released sooner than this is a tap; otherwise a hold.
    double tapMaxDuration;
    // How long after a tap's release a second press still latches.
    double latchWindow;

    Action handle(const Event &event);
    // Back to idle; endCapture when a gesture was running.
    Action reset();

    bool isCapturing() const { return m_state.kind != State::Kind::idle; }
    bool isLatched() const { return m_state.kind == State::Kind::latched || m_state.kind == State::Kind::unlatching; }
    // When the owner must deliver a timeout; set only while waiting for a
    // second tap.
    std::optional<double> pendingDeadline() const { return m_pendingDeadline; }

private:
    struct State {
        enum class Kind { pressed, awaitingSecondTap, idle, latching, latched, unlatching };
        Kind kind = Kind::idle;
        double time = 0; // pressed: the press; awaitingSecondTap: the release
        bool operator==(const State &) const = default;
    };

    Action toIdle();

    State m_state;
    std::optional<double> m_pendingDeadline;

    friend struct HotKeyProcessorInspector;
};

} // namespace Capture
