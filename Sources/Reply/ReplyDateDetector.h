#pragma once
// Finds the first mention of a day or a time of day in a message and resolves
// it against the present moment in the user's calendar.
//
// A mention is the first of:
//   - "today", "tonight", "tomorrow";
//   - a weekday or its short form ("thu", "thurs"), also after "this", "next"
//     or "on": the next such day, today included unless after "next";
//   - "June 3", "June 3rd, 2026", "3 June", "3rd of June", "2026-06-03"
//     (without a year: the next such date, today included);
//   - a clock time alone ("at 3pm", "3:30 pm", "15:00", "noon", "midnight"),
//     which means today.
// A day mention takes in a part of day ("morning", "afternoon", "evening",
// "night", "arvo", also "in the morning") and a clock time that follow it,
// and a clock time just before it ("3pm tomorrow"); the matched text spans
// them all. The resolved date carries the clock time, else 12:00. Week and
// weekend phrases are never mentions.
//
// Pure; safe from any thread. Case-insensitive; offsets are UTF-16 offsets
// into the searched text.

#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace Reply::ReplyDateDetector {

struct Mention {
    QDateTime date;       // the resolved day at the mentioned time (else noon), UTC
    qsizetype start = 0;  // of the matched text
    qsizetype length = 0;
    QString text;         // the matched text as written

    bool operator==(const Mention &) const = default;
};

std::optional<Mention> firstMention(const QString &text, const QDateTime &now, const Support::Calendar &calendar);

} // namespace Reply::ReplyDateDetector
