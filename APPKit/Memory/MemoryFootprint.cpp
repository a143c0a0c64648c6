#include "APPKit/Memory/MemoryFootprint.h"

#include <QFile>
#include <QList>

#include <limits>

namespace MemoryFootprint {

std::optional<quint64> parseSmapsRollup(const QByteArray &text)
{
    std::optional<quint64> anonymous, swap;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3 || fields[2] != "kB")
            continue;
        bool ok = false;
        const quint64 kilobytes = fields[1].toULongLong(&ok);
        if (!ok || kilobytes > (std::numeric_limits<quint64>::max() >> 11))
            continue;
        if (fields[0] == "Anonymous:")
            anonymous = kilobytes * 1024;
        else if (fields[0] == "Swap:")
            swap = kilobytes * 1024;
    }
    if (!anonymous || !swap)
        return std::nullopt;
    return *anonymous + *swap;
}

std::optional<quint64> current()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A proc file has no size; read until the end.
    return parseSmapsRollup(file.readAll());
}

struct Watchdog::State {
    quint64 budget = 0;
    std::chrono::milliseconds interval{0};
    std::function<void(quint64)> onBreach;
    Support::Scheduler *scheduler = nullptr;
    Reader reader;
    Support::Scheduler::TaskID pending = 0;
    bool valid = true;
};

namespace {

void arm(const std::shared_ptr<Watchdog::State> &state)
{
    // The scheduled task owns the state: the watchdog lives until invalidated.
    state->pending = state->scheduler->schedule(state->interval, [state] {
        state->pending = 0;
        if (!state->valid)
            return;
        if (const auto footprint = state->reader(); footprint && *footprint > state->budget && state->onBreach)
            state->onBreach(*footprint);
        if (state->valid)
            arm(state);
    });
}

} // namespace

void Watchdog::invalidate()
{
    if (!m_state->valid)
        return;
    m_state->valid = false;
    if (m_state->pending)
        m_state->scheduler->cancel(m_state->pending);
    m_state->pending = 0;
}

bool Watchdog::isValid() const
{
    return m_state->valid;
}

std::shared_ptr<Watchdog> startWatchdog(quint64 budget, std::chrono::milliseconds interval,
                                        std::function<void(quint64 footprint)> onBreach, Support::Scheduler &scheduler,
                                        Reader reader)
{
    auto state = std::make_shared<Watchdog::State>();
    state->budget = budget;
    state->interval = interval;
    state->onBreach = std::move(onBreach);
    state->scheduler = &scheduler;
    state->reader = std::move(reader);
    arm(state);
    return std::make_shared<Watchdog>(state);
}

} // namespace MemoryFootprint
