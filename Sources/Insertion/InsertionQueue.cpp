#include "Sources/Insertion/InsertionQueue.h"

QCoro::Task<Inserter::Outcome> InsertionQueue::insertDictation(QString text, std::optional<Inserter::Target> target,
                                                               Inserter::Timing timing, Inserter::Environment environment)
{
    auto hold = co_await m_lock.acquire();
    co_return co_await Inserter::insert(std::move(text), std::move(target), timing, std::move(environment));
}

QCoro::Task<Inserter::Outcome> InsertionQueue::insertReply(QString text, Inserter::Target target, Inserter::Timing timing,
                                                           Inserter::Environment environment)
{
    auto hold = co_await m_lock.acquire();
    if (!target.restoreFocus(environment))
        co_return Inserter::Outcome::notInserted;
    co_return co_await Inserter::insert(std::move(text), std::move(target), timing, std::move(environment));
}
