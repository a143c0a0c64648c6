#pragma once
// The process's memory footprint and a watchdog that reports when it rises
// above a budget. The footprint is the memory the system charges to the
// process: its anonymous memory plus what of it is swapped out, from
// /proc/self/smaps_rollup (not the resident size, which counts shared pages).

#include "APPKit/Support/Clock.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace MemoryFootprint {

inline constexpr quint64 keyboardBudgetBytes = 20ull * 1024 * 1024;

using Reader = std::function<std::optional<quint64>()>;

// The current footprint in bytes; nothing when it cannot be read.
std::optional<quint64> current();
// "Anonymous:" plus "Swap:" of an smaps_rollup text, kB × 1024; nothing when
// either line is missing or unreadable.
std::optional<quint64> parseSmapsRollup(const QByteArray &text);

// A running watchdog. `invalidate()` stops it; dropping the handle does not,
// since the scheduler keeps the watchdog until it is invalidated.
class Watchdog {
public:
    struct State;
    explicit Watchdog(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    void invalidate();
    bool isValid() const;

private:
    std::shared_ptr<State> m_state;
};

// Every `interval` (first tick one interval after the start), reads the
// footprint and, when it was read and is strictly above `budget`, calls
// `onBreach` with it. Ticks run on the scheduler's (main) thread.
std::shared_ptr<Watchdog> startWatchdog(quint64 budget, std::chrono::milliseconds interval,
                                        std::function<void(quint64 footprint)> onBreach,
                                        Support::Scheduler &scheduler = Support::Scheduler::system(),
                                        Reader reader = current);

} // namespace MemoryFootprint
