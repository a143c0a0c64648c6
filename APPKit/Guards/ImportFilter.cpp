#include "APPKit/Guards/ImportFilter.h"

#include "APPKit/Guards/PhrasingGuard.h"
#include "APPKit/Guards/PlainSearch.h"
#include "APPKit/Support/NumericCharacters.h"
#include "APPKit/Support/Text.h"

#include <algorithm>

using namespace Support;

namespace ImportFilter {

namespace {

struct Name {
    Rejection value;
    const char16_t *raw;
};

constexpr Name names[] = {
    {Rejection::group, u"group"},
    {Rejection::shortcode, u"shortcode"},
    {Rejection::automated, u"automated"},
    {Rejection::linkOnly, u"linkOnly"},
    {Rejection::tooShort, u"tooShort"},
    {Rejection::sensitiveThread, u"sensitiveThread"},
};

} // namespace

QString rawValue(Rejection rejection)
{
    for (const Name &name : names)
        if (name.value == rejection)
            return QString::fromUtf16(name.raw);
    return {};
}

std::optional<Rejection> rejectionFromRawValue(const QString &raw)
{
    for (const Name &name : names)
        if (raw == QStringView(name.raw))
            return name.value;
    return std::nullopt;
}

const QStringList &automatedPhrases()
{
    static const QStringList list{
        "verification code", "one-time",    "one time code", "do not reply",
        "do not share this code", "your code is", "security code", "otp",
        "unsubscribe",       "reply stop",  "txt stop",      "has shipped",
        "out for delivery",
    };
    return list;
}

const QStringList &sensitiveTerms()
{
    static const QStringList list{
        "diagnos", "biopsy", "chemo", "oncolog", "tumour", "tumor", "cancer", "miscarriage",
        "hospital", "surgery", "psychiatr", "therapist", "counsell", "medication",
        "antidepress", "test results", "scan results", "specialist appointment", "funeral",
        "passed away", "died", "palliative", "hospice", "condolence", "breakup", "break up",
        "broke up", "divorce", "separat", "custody", "affair", "move out", "moving out",
        "my stuff", "your stuff", "counselling", "suicid", "self harm", "self-harm",
        "crisis line", "not coping", "panic attack", "solicitor", "lawyer", "court date",
        "restraining", "bankrupt", "debt collector", "eviction", "evicted", "centrelink",
        "redundan", "laid off", "sacked", "fired me", "resign",
    };
    return list;
}

bool isShortcode(const QString &handle)
{
    if (handle.contains(u'@'))
        return false;
    qsizetype numbers = 0;
    const bool ascii = std::all_of(handle.begin(), handle.end(),
                                   [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
    const QStringList characters = ascii ? handle.split(QString(), Qt::SkipEmptyParts)
                                         : Text::graphemes(handle);
    for (const QString &character : characters) {
        if (Text::isNumberCharacter(character))
            ++numbers;
        else if (character != u"+" && character != u" " && character != u"-")
            return false;
    }
    return numbers > 0 && numbers < 7;
}

bool isLinkOnly(const QString &message)
{
    QStringList kept;
    for (const QString &piece : message.split(u' ', Qt::SkipEmptyParts)) {
        if (piece.startsWith(u"http://") || piece.startsWith(u"https://")
            || piece.startsWith(u"www."))
            continue;
        kept.append(piece);
    }
    const QString rest = Text::trimmedWhitespaceAndNewlines(kept.join(u' '));
    return rest.isEmpty() || PhrasingGuard::tokenize(rest).size() < 4;
}

bool isAutomated(const QString &message)
{
    const QString lower = Text::lowercased(message);
    for (const QString &phrase : automatedPhrases())
        if (Guards::containsPlain(lower, phrase))
            return true;
    const QStringList tokens = PhrasingGuard::tokenize(message);
    if (tokens.size() > 6)
        return false;
    return std::any_of(tokens.begin(), tokens.end(), [](const QString &token) {
        return Text::consistsOfNumbers(token) && Text::graphemeCount(token) >= 4;
    });
}

bool isSensitive(const QStringList &thread)
{
    // A term must begin a word: a blank before it.
    static const Guards::BlankAnchoredPhrases terms(sensitiveTerms());
    return terms.foundIn(u' ' + Text::lowercased(thread.join(u' ')) + u' ');
}

std::optional<Rejection> reject(const Candidate &candidate)
{
    if (candidate.participantCount > 1)
        return Rejection::group;
    if (isShortcode(candidate.handle))
        return Rejection::shortcode;
    const QString message = Text::trimmedWhitespaceAndNewlines(candidate.text);
    if (PhrasingGuard::tokenize(message).size() <= 3)
        return Rejection::tooShort;
    if (isLinkOnly(message))
        return Rejection::linkOnly;
    if (isAutomated(message))
        return Rejection::automated;
    QStringList thread{message};
    thread += candidate.threadContext;
    if (isSensitive(thread))
        return Rejection::sensitiveThread;
    return std::nullopt;
}

} // namespace ImportFilter
