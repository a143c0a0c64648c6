#include "APPKit/Support/NumericCharacters.h"

#include "APPKit/Support/Text.h"

#include <unicode/uchar.h>

namespace Support::Text {

bool hasNumericValue(char32_t c)
{
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isNumberCharacter(const QString &grapheme)
{
    if (grapheme.isEmpty())
        return false;
    char32_t first = grapheme.at(0).unicode();
    if (grapheme.at(0).isHighSurrogate() && grapheme.size() > 1 && grapheme.at(1).isLowSurrogate())
        first = QChar::surrogateToUcs4(grapheme.at(0), grapheme.at(1));
    return hasNumericValue(first);
}

static bool isPlainAscii(const QString &text)
{
    // Every ASCII character but CR stands alone as one grapheme cluster.
    for (QChar c : text)
        if (c.unicode() >= 0x80 || c == u'\r')
            return false;
    return true;
}

bool consistsOfNumbers(const QString &text, const QString &alsoAllowed)
{
    if (isPlainAscii(text) && isPlainAscii(alsoAllowed)) {
        bool sawDigit = false;
        for (QChar c : text) {
            if (c >= u'0' && c <= u'9')
                sawDigit = true;
            else if (!alsoAllowed.contains(c))
                return false;
        }
        return sawDigit;
    }
    const QStringList allowed = alsoAllowed.isEmpty() ? QStringList() : graphemes(alsoAllowed);
    bool sawNumber = false;
    for (const QString &character : graphemes(text)) {
        if (isNumberCharacter(character))
            sawNumber = true;
        else if (!allowed.contains(character))
            return false;
    }
    return sawNumber;
}

} // namespace Support::Text
