#pragma once
// The Markdown brief an outside AI assistant receives for a card: a fixed
// preamble on how to behave, the card itself, how much captured context the
// brief carries, and the other cards captured in the same conversation
// thread. Also the rule that decides which cards share a thread. Pure.

#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardSourceText.h"
#include "APPKit/Support/Calendar.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace HandoffBrief {

using Related = QList<std::pair<Cards::Card, std::optional<Cards::CardSourceText>>>;

// At most this many related cards go into a brief.
constexpr qsizetype maxRelated = 6;

// Dates in the current calendar and the user's locale.
QString render(const Cards::Card &card, const std::optional<Cards::CardSourceText> &sourceText,
               const Related &related);
// The same with an explicit calendar and locale name ("en_US").
QString render(const Cards::Card &card, const std::optional<Cards::CardSourceText> &sourceText,
               const Related &related, const Support::Calendar &calendar, const QString &localeName);

// Whether `candidate` was captured in the same thread as `card`: same
// application identity and the same trimmed thread hint (exact, case
// included), where `card`'s hint is more than its application's name.
// Not symmetric; a card is never in its own thread.
bool sameThread(const Cards::Card &card, const Cards::Card &candidate);

} // namespace HandoffBrief
