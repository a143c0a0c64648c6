#pragma once
// The rules of the card detail pane's upper half: the status line under the
// promise, the source row's second line and button, the captured-text
// excerpt with its word count, the "suggested" tag of the next action and
// what committing the next-action field does. Pure functions.

#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardSource.h"
#include "APPKit/Cards/CardSourceText.h"

#include <QDateTime>
#include <QString>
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

} // namespace CardDetail
