#pragma once
// A one-line description of the user's writing style, drawn from their own
// messages, for a language-model prompt.

#include "APPKit/Reply/ReplyTurn.h"

#include <QList>
#include <QString>
#include <optional>

namespace Reply::ReplyToneProfile {

// Absent when the user wrote nothing but blanks.
std::optional<QString> describe(const QList<ReplyTurn> &turns);

} // namespace Reply::ReplyToneProfile
