#pragma once
// Waiting on a real peer (a display, a bus, a browser, a second process):
// run the event loop until a condition holds or the time is up.

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace TestSupport {

// Runs the event loop for `ms`, so queued events and timers are delivered.
inline void settle(int ms = 150)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Polls `condition` every `pollMs` while the event loop runs; false when it
// still doesn't hold after `ms`.
template <typename F>
bool eventually(F condition, int ms = 10000, int pollMs = 20)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        settle(pollMs);
    }
    return true;
}

} // namespace TestSupport
