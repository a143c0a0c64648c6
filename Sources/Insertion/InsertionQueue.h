#pragma once
// The one lane of every paste: operations run strictly one after another, in
// the order they were enqueued, each starting only after the previous one has
// finished. Nothing is dropped or cancelled. Main thread.

#include "Sources/Services/AsyncLock.h"

#include <QCoroTask>
#include <functional>

class InsertionQueue {
public:
    // Runs `operation` once every earlier one has finished; the returned task
    // runs even when nobody awaits it.
    template <typename T>
    QCoro::Task<T> enqueue(std::function<QCoro::Task<T>()> operation)
    {
        auto hold = co_await m_lock.acquire();
        co_return co_await operation();
    }

    bool isBusy() const { return m_lock.isLocked(); }

private:
    AsyncLock m_lock;
};
