#include "ManualClock.h"

namespace TestSupport {

Support::Scheduler::TaskID FakeScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> task)
{
    const TaskID id = m_next++;
    m_tasks.emplace(id, Entry{m_clock.now().addMSecs(delay.count()), id, std::move(task)});
    return id;
}

void FakeScheduler::cancel(TaskID id)
{
    m_tasks.erase(id);
}

void FakeScheduler::advance(std::chrono::milliseconds by)
{
    const QDateTime end = m_clock.now().addMSecs(by.count());
    for (;;) {
        auto next = m_tasks.end();
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
            if (it->second.due <= end && (next == m_tasks.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_tasks.end())
            break;
        Entry entry = std::move(next->second);
        m_tasks.erase(next);
        if (entry.due > m_clock.now())
            m_clock.set(entry.due);
        entry.task();
    }
    m_clock.set(end);
}

} // namespace TestSupport
