#include "Sources/Reply/ReplyComparisonText.h"

#include "APPKit/Support/Text.h"

namespace Reply {

QString comparisonText(const QString &text)
{
    const QString lowered = Support::Text::lowercased(text);
    QString out;
    out.reserve(lowered.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < lowered.size();) {
        const qsizetype width = lowered[i].isHighSurrogate() && i + 1 < lowered.size()
                && lowered[i + 1].isLowSurrogate() ? 2 : 1;
        const char32_t c = width == 2 ? QChar::surrogateToUcs4(lowered[i], lowered[i + 1]) : lowered[i].unicode();
        if (!Support::Text::isAlphanumeric(c)) {
            pendingSpace = !out.isEmpty();
        } else {
            if (pendingSpace)
                out.append(QLatin1Char(' '));
            pendingSpace = false;
            out.append(QStringView(lowered).mid(i, width));
        }
        i += width;
    }
    return out;
}

} // namespace Reply
