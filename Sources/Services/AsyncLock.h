#pragma once
// A first-come, first-served lock for coroutines on one thread. A holder keeps
// the steps between its waits atomic against the other holders, the way an
// actor's code between two awaits is. Waiters are resumed through the event
// loop, never from inside unlock.
//
//   auto hold = co_await lock.acquire();   // released when `hold` goes

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <deque>
#include <utility>

class AsyncLock {
public:
    class Hold {
    public:
        Hold() = default;
        explicit Hold(AsyncLock *lock) : m_lock(lock) {}
        Hold(Hold &&other) noexcept : m_lock(std::exchange(other.m_lock, nullptr)) {}
        Hold &operator=(Hold &&other) noexcept
        {
            if (this != &other) {
                release();
                m_lock = std::exchange(other.m_lock, nullptr);
            }
            return *this;
        }
        ~Hold() { release(); }
        void release()
        {
            if (auto *lock = std::exchange(m_lock, nullptr))
                lock->unlock();
        }

    private:
        AsyncLock *m_lock = nullptr;
    };

    struct Acquire {
        AsyncLock &lock;
        bool await_ready()
        {
            if (lock.m_locked)
                return false;
            lock.m_locked = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { lock.m_waiters.push_back(handle); }
        Hold await_resume() { return Hold(&lock); }
    };

    Acquire acquire() { return Acquire{*this}; }
    bool isLocked() const { return m_locked; }

private:
    void unlock()
    {
        if (m_waiters.empty()) {
            m_locked = false;
            return;
        }
        // The lock passes straight to the next waiter.
        const std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
