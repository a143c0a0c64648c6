#pragma once
// Whether the other person, in the messages the user has not answered yet,
// asks for a time: the span they mean, the start they proposed and how long
// they want. Pure; safe from any thread.

#include "APPKit/Domain/DateInterval.h"
#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace Reply {

struct ReplyContext;

struct ReplyCalendarQuery {
    static constexpr double defaultDuration = 1800;

    DateInterval window;                     // start never after end
    std::optional<QDateTime> requestedStart; // only when the day mention names a clock time
    double duration = defaultDuration;       // seconds

    bool operator==(const ReplyCalendarQuery &) const = default;

    // The request in the latest incoming block of `context`, relative to
    // `now` in `calendar` (its zone for every day boundary, its first weekday
    // for weeks); none when the block asks for no time.
    static std::optional<ReplyCalendarQuery> detect(const ReplyContext &context, const QDateTime &now,
                                                     const Support::Calendar &calendar);
    // The same over the block's texts already joined with single spaces.
    static std::optional<ReplyCalendarQuery> detect(const QString &incoming, const QDateTime &now,
                                                    const Support::Calendar &calendar);

    // The meeting length asked for in lower-cased text, in seconds.
    static double requestedDuration(const QString &lowered);
};

} // namespace Reply
