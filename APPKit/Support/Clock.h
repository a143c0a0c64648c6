#pragma once
// Injected time: every service takes a `Now` and a `Scheduler`, so tests set
// the clock and advance timers instead of sleeping.

#include <QDateTime>
#include <chrono>
#include <functional>

namespace Support {

using Now = std::function<QDateTime()>;
Now systemNow(); // QDateTime::currentDateTimeUtc

class Scheduler {
public:
    using TaskID = quint64;
    virtual ~Scheduler() = default;
    // Runs `task` once on the calling (main) thread after `delay`.
    virtual TaskID schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Cancels a task that has not run yet; unknown ids are ignored.
    virtual void cancel(TaskID id) = 0;

    // QTimer-backed scheduler on the current thread's event loop.
    static Scheduler &system();
};

// A repeating timer built on a Scheduler. Stops when destroyed.
class RepeatingTimer {
public:
    RepeatingTimer(Scheduler &scheduler, std::chrono::milliseconds interval, std::function<void()> tick);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer &) = delete;
    RepeatingTimer &operator=(const RepeatingTimer &) = delete;
    void start();
    void stop();
    bool isActive() const { return m_active; }

private:
    void arm();
    Scheduler &m_scheduler;
    std::chrono::milliseconds m_interval;
    std::function<void()> m_tick;
    Scheduler::TaskID m_pending = 0;
    bool m_active = false;
};

} // namespace Support
