#include "APPKit/Reply/ReplyEditClassifier.h"

#include "APPKit/Support/Text.h"

#include <QStringList>

namespace Reply::ReplyEditClassifier {

namespace {

// Lower-cased words (runs of letters, marks and numbers) joined by one space.
QString normalised(const QString &text)
{
    using namespace Support::Text;
    QStringList pieces;
    QString current;
    for (const char32_t c : codePoints(lowercased(text))) {
        if (isAlphanumeric(c)) {
            current += QString::fromUcs4(&c, 1);
        } else if (!current.isEmpty()) {
            pieces.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces.join(QLatin1Char(' '));
}

} // namespace

QString classify(const QString &suggested, const QString &sent)
{
    using namespace Support::Text;
    const QString a = trimmedWhitespaceAndNewlines(suggested);
    const QString b = trimmedWhitespaceAndNewlines(sent);
    if (canonicallyEqual(a, b))
        return QStringLiteral("none");
    return canonicallyEqual(normalised(a), normalised(b)) ? QStringLiteral("cosmetic") : QStringLiteral("material");
}

} // namespace Reply::ReplyEditClassifier
