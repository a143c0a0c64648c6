#pragma once
// Runs the event loop until a coroutine task finishes and answers its value.
// Unlike QCoro::waitFor it needs no default-constructible value type.

#include <QEventLoop>
#include <QCoroTask>
#include <optional>
#include <type_traits>

namespace TestSupport {

template <typename T>
T await(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto runner = [&]() -> QCoro::Task<void> {
            co_await task;
            done = true;
            loop.quit();
        };
        auto running = runner();
        if (!done)
            loop.exec();
    } else {
        std::optional<T> result;
        auto runner = [&]() -> QCoro::Task<void> {
            result.emplace(co_await task);
            done = true;
            loop.quit();
        };
        auto running = runner();
        if (!done)
            loop.exec();
        return std::move(*result);
    }
}

} // namespace TestSupport
