#pragma once
// The cheap lexical test that a piece of the user's own text passes before
// anything costly (a backend request, a model run) is spent on it.

#include <QSet>
#include <QString>
#include <QStringList>

namespace CommitmentGate {

// A text with fewer tokens is never classified.
inline constexpr int minimumTokens = 4;

// First-person words in token form ("I'll" arrives as "ill").
const QSet<QString> &firstPerson();

// Commitment phrases in token form, in the order they are tried. An entry
// must start at a token start; one ending in a blank must also end at a token
// end, one without may end inside a token ("on it" is found in "on items").
const QStringList &markers();

bool shouldClassify(const QString &text, bool isCommand);

} // namespace CommitmentGate
