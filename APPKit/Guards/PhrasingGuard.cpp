#include "APPKit/Guards/PhrasingGuard.h"

#include "APPKit/Support/NumericCharacters.h"
#include "APPKit/Support/Text.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>

namespace PhrasingGuard {

namespace {

bool isWordScalar(char32_t c)
{
    return c == U':' || c == U'\'' || c == U'\u2019' || Support::Text::isAlphanumeric(c);
}

// A user-perceived character cuts words only when none of its scalars could
// belong to one, so a variation selector or joiner stays with its base.
bool isSeparator(const QString &character)
{
    for (char32_t c : Support::Text::codePoints(character))
        if (isWordScalar(c))
            return false;
    return true;
}

QString withoutApostrophes(QString text)
{
    text.remove(u'\'');
    text.remove(u'\u2019');
    return text;
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QList<std::pair<qsizetype, qsizetype>> tokenSpans(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> spans;
    if (isAscii(text)) {
        // Every ASCII character is a cluster of its own (CR LF is one, but
        // both are separators), so the text needs no segmentation.
        qsizetype runStart = -1;
        bool runHasWord = false;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const char16_t c = i < text.size() ? text.at(i).unicode() : u' ';
            if (c == u'\'' || c == u':' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z')
                || (c >= u'A' && c <= u'Z')) {
                if (runStart < 0)
                    runStart = i;
                runHasWord = runHasWord || c != u'\'';
            } else {
                if (runStart >= 0 && runHasWord)
                    spans.append({runStart, i});
                runStart = -1;
                runHasWord = false;
            }
        }
        return spans;
    }
    qsizetype offset = 0;
    qsizetype runStart = -1;
    bool runHasWord = false;
    const auto closeRun = [&] {
        if (runStart >= 0 && runHasWord)
            spans.append({runStart, offset});
        runStart = -1;
        runHasWord = false;
    };
    for (const QString &character : Support::Text::graphemes(text)) {
        if (isSeparator(character)) {
            closeRun();
        } else {
            if (runStart < 0)
                runStart = offset;
            if (!runHasWord && !withoutApostrophes(character).isEmpty())
                runHasWord = true;
        }
        offset += character.size();
    }
    closeRun();
    return spans;
}

QStringList tokenize(const QString &text)
{
    QStringList tokens;
    const bool ascii = isAscii(text);
    for (const auto &[from, to] : tokenSpans(text)) {
        const QString word = text.mid(from, to - from);
        tokens.append(withoutApostrophes(ascii ? word.toLower() : Support::Text::lowercased(word)));
    }
    return tokens;
}

QString Violation::description() const
{
    const auto list = [](const QStringList &items) {
        QStringList quoted;
        for (QString item : items) {
            item.replace(u'\\', QStringLiteral("\\\\"));
            item.replace(u'"', QStringLiteral("\\\""));
            quoted.append(u'"' + item + u'"');
        }
        return u'[' + quoted.join(QStringLiteral(", ")) + u']';
    };
    return QStringLiteral("PhrasingGuard: non-time tokens changed (removed: ") + list(removed)
        + QStringLiteral(", added: ") + list(added) + u')';
}

namespace {

const QSet<QString> &timeWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w : {"am", "pm", "noon", "midday", "midnight", "today", "tomorrow",
                              "tonight", "morning", "afternoon", "arvo", "evening", "week",
                              "weekend", "fortnight", "sometime", "anytime", "oclock", "o'clock",
                              "until", "till", "to", "from", "at", "on", "between", "and", "or"})
            set.insert(QString::fromLatin1(w));
        for (const char *day : {"monday", "tuesday", "wednesday", "thursday", "friday",
                                "saturday", "sunday"}) {
            set.insert(QString::fromLatin1(day));
            set.insert(QString::fromLatin1(day).left(3));
        }
        set.insert(QStringLiteral("tues"));
        set.insert(QStringLiteral("thurs"));
        for (const char *month : {"january", "february", "march", "april", "may", "june", "july",
                                  "august", "september", "october", "november", "december"}) {
            set.insert(QString::fromLatin1(month));
            set.insert(QString::fromLatin1(month).left(3));
        }
        set.insert(QStringLiteral("sept"));
        return set;
    }();
    return words;
}

bool isConnective(const QString &token)
{
    return token == u"the" || token == u"of" || token == u"this" || token == u"next";
}

// The text without `suffix`, when it ends with it and something is left.
std::optional<QString> stem(const QString &token, const char16_t *suffix)
{
    const QString s = QString::fromUtf16(suffix);
    if (!Support::Text::hasSuffix(token, s))
        return std::nullopt;
    QString rest = Support::Text::graphemeDropLast(token, Support::Text::graphemeCount(s));
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

bool codePointLess(const QString &a, const QString &b)
{
    const auto ca = Support::Text::codePoints(a);
    const auto cb = Support::Text::codePoints(b);
    return std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end());
}

} // namespace

bool isTimeToken(const QString &token)
{
    if (timeWords().contains(token) || timeWords().contains(Support::Text::nfc(token)))
        return true;
    if (Support::Text::consistsOfNumbers(token, QStringLiteral(":")))
        return true;
    for (const char16_t *suffix : {u"am", u"pm"}) {
        // Numbers and colons before the suffix; unlike a bare clock time,
        // colons alone will do.
        if (const auto rest = stem(token, suffix))
            return rest->count(u':') == rest->size()
                || Support::Text::consistsOfNumbers(*rest, QStringLiteral(":"));
    }
    for (const char16_t *suffix : {u"st", u"nd", u"rd", u"th"}) {
        if (const auto rest = stem(token, suffix))
            return Support::Text::consistsOfNumbers(*rest);
    }
    return false;
}

QStringList nonTimeTokens(const QStringList &tokens)
{
    QList<bool> time;
    time.reserve(tokens.size());
    for (const QString &token : tokens)
        time.append(isTimeToken(token));
    QStringList kept;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (time[i])
            continue;
        if (isConnective(tokens[i])) {
            const bool before = i > 0 && time[i - 1];
            const bool after = i + 1 < tokens.size() && time[i + 1];
            if (before || after)
                continue;
        }
        kept.append(tokens[i]);
    }
    return kept;
}

// Tokens in composed form, so that canonically equivalent words compare equal.
static QStringList composed(QStringList tokens)
{
    for (QString &token : tokens)
        token = Support::Text::nfc(token);
    return tokens;
}

std::optional<Violation> validate(const QString &output, const QString &source,
                                  Substitution permitting)
{
    if (permitting == Substitution::appendOnly) {
        const QStringList o = composed(tokenize(output));
        const QStringList s = composed(tokenize(source));
        if (o.size() >= s.size() && std::equal(s.begin(), s.end(), o.begin()))
            return std::nullopt;
        Violation violation;
        for (const QString &token : s)
            if (!o.contains(token))
                violation.removed.append(token);
        return violation;
    }

    const QStringList o = composed(nonTimeTokens(tokenize(output)));
    const QStringList s = composed(nonTimeTokens(tokenize(source)));
    if (o == s)
        return std::nullopt;
    QHash<QString, int> count;
    for (const QString &token : s)
        ++count[token];
    for (const QString &token : o)
        --count[token];
    Violation violation;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        if (it.value() > 0)
            violation.removed.append(it.key());
        else if (it.value() < 0)
            violation.added.append(it.key());
    }
    std::sort(violation.removed.begin(), violation.removed.end(), codePointLess);
    std::sort(violation.added.begin(), violation.added.end(), codePointLess);
    return violation;
}

} // namespace PhrasingGuard
