#pragma once
// How much the user changed an inserted suggestion before sending it.

#include <QString>

namespace Reply::ReplyEditClassifier {

// "none" when the texts are equal but for surrounding blanks, "cosmetic" when
// only case, punctuation, symbols or spacing differ, else "material".
QString classify(const QString &suggested, const QString &sent);

} // namespace Reply::ReplyEditClassifier
