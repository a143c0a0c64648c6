#pragma once
// The calendar event that follows a sent reply which accepted a verified
// open slot: planned only when the suggestion rested on exactly one
// availability window, the text actually sent still passes the calendar claim
// guard against it, and the sent text's first clock time is the window's
// start.
//
// Pure; the application model calls it on the main thread.

#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace Reply {

struct ReplyContext;
struct ReplySuggestion;

struct ReplyCalendarConfirmation {
    QString title;
    QDateTime start; // the window's own start and end, unchanged
    QDateTime end;
    QString detail;  // start and end as the user reads them, e.g. "Wed 3:00 PM–3:30 PM"

    // `calendar` is the user's current calendar. The detail is written in the
    // current locale and time zone.
    static std::optional<ReplyCalendarConfirmation> plan(const ReplySuggestion &suggestion,
                                                         const ReplyContext &context,
                                                         const QString &confirmedOutgoing,
                                                         const Support::Calendar &calendar);

    friend bool operator==(const ReplyCalendarConfirmation &, const ReplyCalendarConfirmation &) = default;
};

} // namespace Reply
