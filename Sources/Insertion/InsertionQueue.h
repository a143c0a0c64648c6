#pragma once
// The one lane of every paste: operations run strictly one after another, in
// the order they were enqueued, each starting only after the previous one has
// finished. Nothing is dropped or cancelled. Dictation and reply insertions
// both go through it, so two pastes never share the clipboard. Main thread.

#include "Sources/Insertion/Inserter.h"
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

    // A dictation's insertion, in its turn.
    QCoro::Task<Inserter::Outcome> insertDictation(QString text, std::optional<Inserter::Target> target,
                                                   Inserter::Timing timing, Inserter::Environment environment);
    // An accepted reply: the composer's focus is restored inside the reply's
    // own turn, then the text inserted; `notInserted` when the focus can't
    // be restored.
    QCoro::Task<Inserter::Outcome> insertReply(QString text, Inserter::Target target, Inserter::Timing timing,
                                               Inserter::Environment environment);

    bool isBusy() const { return m_lock.isLocked(); }

private:
    AsyncLock m_lock;
};
