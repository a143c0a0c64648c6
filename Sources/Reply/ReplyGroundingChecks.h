#pragma once
// The two grounding checks both reply generators apply, injected so tests can
// script them: whether the latest incoming turns ask for a time, and whether
// every time or date a reply claims lies in a verified fact it says it used.

#include "APPKit/Reply/ReplyContext.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace Reply {

struct ReplyGroundingChecks {
    // True when the latest incoming turns of the context ask for a time,
    // relative to `now` in the user's calendar.
    std::function<bool(const ReplyContext &context, const QDateTime &now)> asksForTime;
    // False when the reply claims a time, date, weekday or ordinal day outside
    // the selected verified availability facts of the context.
    std::function<bool(const QString &reply, const QStringList &selectedFactIDs, const ReplyContext &context)>
        claimsHold;

    // The system's own checks, in the user's current calendar.
    static ReplyGroundingChecks standard();
};

// The ids of `used` that name an item of `known`, in answer order with
// repeats (for the claim check), and the same without repeats, ascending.
QStringList idsNaming(const QStringList &used, const QStringList &known);
QStringList uniqueSorted(QStringList ids);

// The ids of a context's facts and evidence.
QStringList factIDs(const ReplyContext &context);
QStringList evidenceIDs(const ReplyContext &context);

} // namespace Reply
