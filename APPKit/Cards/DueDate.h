#pragma once
// A due day ("yyyy-MM-dd"), optionally with a time of day ("HH:mm", 24-hour
// clock), in a named time zone. The texts are kept exactly as written; only
// `resolve` interprets them.

#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/JsonTree.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>

namespace Cards {

struct DueDate {
    QString date;
    std::optional<QString> time;
    QString timeZone;

    static constexpr int defaultHour = 9;

    // True when a time is present, whatever its text (an empty one counts).
    bool hasTime() const { return time.has_value(); }

    // The due instant: the year, month and day of `date` and the hour and
    // minute of `time` (else `defaultHour`:00) on the wall clock of
    // `timeZone`, or of the calendar's own zone when `timeZone` is not a
    // known zone. Out-of-range values carry over (day 30 of February is in
    // March). Absent when the texts do not read or the calendar cannot form
    // the instant.
    std::optional<QDateTime> resolve(const Support::Calendar &calendar, int defaultHour = DueDate::defaultHour) const;

    QJsonObject toJson() const;
    // Throws Support::Json::DecodeError; `date` and `timeZone` are required.
    static DueDate fromJson(const QJsonValue &value);
    static DueDate fromJson(const Support::Json::TreeValue &value);

    friend bool operator==(const DueDate &a, const DueDate &b);
    size_t hash(size_t seed = 0) const;
};

inline size_t qHash(const DueDate &due, size_t seed = 0) { return due.hash(seed); }

} // namespace Cards

template <>
struct std::hash<Cards::DueDate> {
    size_t operator()(const Cards::DueDate &due) const { return due.hash(); }
};
