#pragma once
// Whether a reply may stand as far as it speaks of time. When the
// conversation asks for a time, the reply must rest on exactly one selected
// availability fact, name its start as its first clock time, and name no
// other time, weekday, month, date, ordinal day, year or relative day than
// that fact's window. Otherwise every weekday, relative day, week phrase and
// clock time it names must already stand in what it was grounded in (the
// latest incoming messages, fact statements and evidence summaries).
//
// Pure; safe from any thread. Every shortfall is a false answer.

#include "APPKit/Support/Calendar.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Reply {
struct ReplyContext;
}

namespace Reply::ReplyCalendarClaimGuard {

bool validate(const QString &reply, const QStringList &selectedFactIDs, const ReplyContext &context,
              const Support::Calendar &calendar);

// The clock times a text names ("3pm", "9:30 a.m.", "15:00", "noon"), as
// minutes after midnight in text order, repeats included. A bare number is
// none; "9:30" without a marker reads as 570.
QList<int> timeClaims(const QString &text);

} // namespace Reply::ReplyCalendarClaimGuard
