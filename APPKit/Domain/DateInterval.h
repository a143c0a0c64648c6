#pragma once
// A span between two instants (UTC), start inclusive. Used for search windows
// and for busy spans that come back from a calendar backend.

#include <QDateTime>

struct DateInterval {
    QDateTime start;
    QDateTime end;

    DateInterval(QDateTime start, QDateTime end) : start(std::move(start)), end(std::move(end)) {}

    // Seconds from start to end.
    double duration() const { return start.msecsTo(end) / 1000.0; }
    // Both ends included.
    bool contains(const QDateTime &instant) const { return start <= instant && instant <= end; }
    // Whether `other` lies within this interval (ends may coincide).
    bool covers(const DateInterval &other) const { return start <= other.start && end >= other.end; }

    bool operator==(const DateInterval &) const = default;
};
