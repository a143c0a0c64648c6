#pragma once
// Whether a proposed next action is worth showing on a card: not too short or
// long, not advice ("ensure ...", "consider ..."), no vague filler, and not
// mostly the promise's own words.

#include <QString>
#include <QStringList>

namespace NextActionQuality {

const QStringList &fillerOpeners(); // prefixes; "suggest " keeps its blank
const QStringList &vagueTails();    // found anywhere

bool isUseful(const QString &action, const QString &promise);

} // namespace NextActionQuality
