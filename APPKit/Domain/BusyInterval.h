#pragma once
// A span in which the user is not free. Nothing is validated: a span whose end
// is at or before its start is a valid value that a slot search ignores.
// An all-day span stands for the calendar days from the day holding `start`
// up to `end`; the resolver turns it into whole days in its own time zone.

#include "APPKit/Domain/Location.h"

#include <QDateTime>
#include <optional>

struct BusyInterval {
    QDateTime start;
    QDateTime end;
    std::optional<Location> location;
    bool isAllDay = false;

    BusyInterval(QDateTime start, QDateTime end, std::optional<Location> location, bool isAllDay)
        : start(std::move(start)), end(std::move(end)), location(std::move(location)), isAllDay(isAllDay) {}

    bool operator==(const BusyInterval &) const = default;
};
