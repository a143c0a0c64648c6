#include "Clock.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace Support {

Now systemNow()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

namespace {
class TimerScheduler : public Scheduler {
public:
    TaskID schedule(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        const TaskID id = m_next++;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        m_timers.insert(id, timer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, task = std::move(task)] {
            m_timers.remove(id);
            timer->deleteLater();
            task();
        });
        timer->start(delay);
        return id;
    }

    void cancel(TaskID id) override
    {
        if (QTimer *timer = m_timers.take(id)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    QHash<TaskID, QTimer *> m_timers;
    TaskID m_next = 1;
};
} // namespace

Scheduler &Scheduler::system()
{
    static TimerScheduler scheduler;
    return scheduler;
}

RepeatingTimer::RepeatingTimer(Scheduler &scheduler, std::chrono::milliseconds interval, std::function<void()> tick)
    : m_scheduler(scheduler), m_interval(interval), m_tick(std::move(tick))
{
}

RepeatingTimer::~RepeatingTimer()
{
    stop();
}

void RepeatingTimer::start()
{
    stop();
    m_active = true;
    arm();
}

void RepeatingTimer::stop()
{
    if (m_pending)
        m_scheduler.cancel(m_pending);
    m_pending = 0;
    m_active = false;
}

void RepeatingTimer::arm()
{
    m_pending = m_scheduler.schedule(m_interval, [this] {
        m_pending = 0;
        if (!m_active)
            return;
        arm();
        m_tick();
    });
}

} // namespace Support
