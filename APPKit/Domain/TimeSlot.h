#pragma once
// A free span found by the slot resolver (end exclusive).

#include <QDateTime>

struct TimeSlot {
    QDateTime start;
    QDateTime end;

    TimeSlot(QDateTime start, QDateTime end) : start(std::move(start)), end(std::move(end)) {}

    // Seconds from start to end.
    double duration() const { return start.msecsTo(end) / 1000.0; }

    bool operator==(const TimeSlot &) const = default;
};
