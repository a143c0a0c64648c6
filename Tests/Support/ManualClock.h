#pragma once
// A settable clock and a scheduler whose time only moves when a test says so.

#include "APPKit/Support/Clock.h"

#include <QDateTime>
#include <map>

namespace TestSupport {

class ManualClock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC))
        : m_now(start) {}
    QDateTime now() const { return m_now; }
    void set(const QDateTime &t) { m_now = t; }
    void advance(std::chrono::milliseconds d) { m_now = m_now.addMSecs(d.count()); }
    Support::Now asNow() { return [this] { return m_now; }; }

private:
    QDateTime m_now;
};

// Runs scheduled tasks in time order as `advance` passes their due time; the
// clock moves to each task's due time before it runs.
class FakeScheduler : public Support::Scheduler {
public:
    explicit FakeScheduler(ManualClock &clock) : m_clock(clock) {}
    TaskID schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(TaskID id) override;
    void advance(std::chrono::milliseconds by);
    size_t pendingCount() const { return m_tasks.size(); }

private:
    struct Entry { QDateTime due; TaskID id; std::function<void()> task; };
    ManualClock &m_clock;
    std::map<TaskID, Entry> m_tasks;
    TaskID m_next = 1;
};

} // namespace TestSupport
