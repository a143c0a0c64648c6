#pragma once
// The form in which reply grounding compares a message with what is on
// screen: lower-cased, split at every character that is neither a letter, a
// mark nor a number, empty pieces dropped, joined with single spaces. Case,
// punctuation and spacing never keep two texts apart.

#include <QString>

namespace Reply {

QString comparisonText(const QString &text);

} // namespace Reply
