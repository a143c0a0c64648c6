#pragma once
// The rules of the card detail pane: the status line under the promise, the
// source row's second line and button, the captured-text excerpt with its
// word count, the "suggested" tag of the next action and what committing the
// next-action field does; below them the due date's pickers and writes, the
// calendar-hold notice, the hand-off toast and the first-card note. Pure
// functions.

#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardHandoff.h"
#include "APPKit/Cards/CardSource.h"
#include "APPKit/Cards/CardSourceText.h"
#include "APPKit/Cards/DueDate.h"
#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace CardDetail {

// "Open · captured 2 days ago · from Slack · held in your calendar".
QString statusLine(const Cards::Card &card, const QDateTime &now, const QString &localeName = QString());

// The window title under the display line: only when present, not empty and
// different from both the thread hint and the application name.
std::optional<QString> windowTitleLine(const Cards::CardSource &source);

// The button that goes back to the source: its title and tooltip.
QString openButtonTitle(const Cards::CardSource &source);
QString openButtonToolTip(const Cards::CardSource &source);

// The captured text as the pane shows it.
struct Excerpt {
    QString shown; // while collapsed
    QString full;  // the whole text, trimmed
    bool truncated = false;
    bool operator==(const Excerpt &) const = default;
};
inline constexpr qsizetype excerptLines = 6;
inline constexpr qsizetype excerptCharacters = 480;
// Snippet and thread joined by a blank line and trimmed; cut at six lines or
// 480 characters (back to the last white space), then "…".
std::optional<Excerpt> excerptText(const std::optional<Cards::CardSourceText> &text);
// Runs of characters that are not white space.
qsizetype wordCount(const QString &text);
// "1,204 words of captured context", with " · fictional demo" for a demo card.
QString wordCountLine(const QString &full, bool isDemo, const QString &localeName = QString());

// Where a card's captured text comes from: the demo text for a demo card
// that has one, else the card's file (absent when missing or unreadable).
std::optional<Cards::CardSourceText>
sourceText(const Cards::Card &card, bool isDemo,
           const std::function<std::optional<Cards::CardSourceText>(const Cards::Card &)> &demoText,
           const std::function<std::optional<Cards::CardSourceText>(const QUuid &)> &load);

bool showsSuggestedTag(const Cards::Card &card, const std::optional<QString> &nextActionAtOpen,
                       const QString &draft);

// What committing the field does: nothing (nullopt), or set the next action
// to the trimmed draft (an inner nullopt clears it).
std::optional<std::optional<QString>> commitNextAction(const Cards::Card &card, const QString &draft);

// ---- Due date ---------------------------------------------------------------

// The instant the due pickers show, in `current`'s zone. A due date with a
// time resolves as written (in its own zone). One without a time keeps its
// own calendar day: that day at the default hour in `current`'s zone, so a
// day stored in another zone never shows as its neighbour. Absent when there
// is no due date or it does not resolve.
std::optional<QDateTime> dueInstant(const std::optional<Cards::DueDate> &due, const Support::Calendar &current);
// The due date an instant writes: its day (and, with `withTime`, its hour
// and minute) in `current`'s zone, named by that zone. Absent when the
// calendar gives no day for the instant.
std::optional<Cards::DueDate> dueWritten(const QDateTime &instant, bool withTime, const Support::Calendar &current);
// The instant moved to another day, keeping its wall-clock time.
std::optional<QDateTime> dueOnDate(const QDateTime &instant, const QDate &date, const Support::Calendar &current);
// The instant at another time of day, keeping its day.
std::optional<QDateTime> dueAtTime(const QDateTime &instant, const QTime &time, const Support::Calendar &current);
// "Add a time": the instant's day at 09:00 (the instant itself when the
// calendar can't form that time).
QDateTime dueWithDefaultTime(const QDateTime &instant, const Support::Calendar &current);
// "Set a due date": a day from now (now itself when that can't be formed).
QDateTime newDueInstant(const QDateTime &now, const Support::Calendar &current);

// The calendar service's failure as this card's pane shows it: only while
// there is one and it names this card.
std::optional<QString> holdFailure(const std::optional<QString> &lastError, const std::optional<QUuid> &errorCardID,
                                   const QUuid &card);

// ---- Hand-off ---------------------------------------------------------------

// The toast after a hand-off to `target`.
QString handoffToast(const Cards::CardHandoff::Target &target, bool success, bool copiedInstead);
// How long a toast stays.
inline constexpr int toastMilliseconds = 2400;

// ---- First-card note --------------------------------------------------------

inline const QString firstCardNoteDismissedKey = QStringLiteral("cards.firstCardNoteDismissed");
// Where feedback about Crayoned goes.
inline const QString supportAddress = QStringLiteral("support@crayoned.app");
// The note shows while the board holds exactly one card (open or closed)
// and the user hasn't dismissed it.
bool showsFirstCardNote(qsizetype cardCount, bool dismissed);
// The feedback mail link of `address`; absent when it forms no valid URL.
std::optional<QUrl> feedbackMailURL(const QString &address = supportAddress);

} // namespace CardDetail
