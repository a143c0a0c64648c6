#include "Text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <functional>
#include <mutex>

namespace Support::Text {

namespace {

icu::UnicodeString toICU(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(s.utf16()), int32_t(s.size()));
}

QString fromICU(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

template <typename Pred>
QString trimmedBy(const QString &text, Pred keep)
{
    const auto cps = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = cps.size();
    while (first < last && keep(char32_t(cps[first])))
        ++first;
    while (last > first && keep(char32_t(cps[last - 1])))
        --last;
    if (first == 0 && last == cps.size())
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(cps.constData()) + first, last - first);
}

// Grapheme boundaries as UTF-16 offsets, including 0 and the end.
std::vector<qsizetype> boundaries(const QString &text)
{
    std::vector<qsizetype> out;
    out.push_back(0);
    if (text.isEmpty())
        return out;
    // One iterator per thread: creating one is far dearer than using it.
    thread_local std::unique_ptr<icu::BreakIterator> cached;
    if (!cached) {
        UErrorCode status = U_ZERO_ERROR;
        cached.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            cached.reset();
    }
    icu::BreakIterator *it = cached.get();
    if (!it) {
        for (qsizetype i = 1; i <= text.size(); ++i)
            out.push_back(i);
        return out;
    }
    icu::UnicodeString u = toICU(text);
    it->setText(u);
    it->first();
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next())
        out.push_back(p);
    return out;
}

const icu::Normalizer2 *nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *n = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

} // namespace

QString lowercased(const QString &text)
{
    icu::UnicodeString u = toICU(text);
    u.toLower(icu::Locale::getRoot());
    return fromICU(u);
}

QString caseless(const QString &text, const QString &localeName)
{
    icu::UnicodeString u = toICU(text);
    if (localeName.isEmpty())
        u.toLower(icu::Locale::getRoot());
    else
        u.toLower(icu::Locale::createCanonical(localeName.toUtf8().constData()));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return nfc(fromICU(u));
}

bool isWhitespaceOrNewline(char32_t c)
{
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    const int8_t cat = u_charType(UChar32(c));
    return cat == U_SPACE_SEPARATOR || cat == U_LINE_SEPARATOR || cat == U_PARAGRAPH_SEPARATOR;
}

bool isBlankOrTab(char32_t c)
{
    return c == 0x09 || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

bool isWhiteSpace(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

bool isAlphanumeric(char32_t c)
{
    const uint32_t mask = U_GET_GC_MASK(UChar32(c));
    return mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
}

bool isLetter(char32_t c)
{
    return U_GET_GC_MASK(UChar32(c)) & U_GC_L_MASK;
}

bool isAlphabetic(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
}

bool isNumber(char32_t c)
{
    return U_GET_GC_MASK(UChar32(c)) & U_GC_N_MASK;
}

bool isDecimalDigit(char32_t c)
{
    return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isUppercase(char32_t c)
{
    return u_isUUppercase(UChar32(c));
}

bool isLowercase(char32_t c)
{
    return u_isULowercase(UChar32(c));
}

bool isPunctuation(char32_t c)
{
    return U_GET_GC_MASK(UChar32(c)) & U_GC_P_MASK;
}

QString trimmedWhitespaceAndNewlines(const QString &text)
{
    return trimmedBy(text, isWhitespaceOrNewline);
}

QString trimmedBlanksAndTabs(const QString &text)
{
    return trimmedBy(text, isBlankOrTab);
}

QString trimmedWhiteSpace(const QString &text)
{
    return trimmedBy(text, isWhiteSpace);
}

std::vector<char32_t> codePoints(const QString &text)
{
    const auto cps = text.toUcs4();
    return std::vector<char32_t>(cps.begin(), cps.end());
}

QStringList graphemes(const QString &text)
{
    QStringList out;
    const auto b = boundaries(text);
    for (size_t i = 1; i < b.size(); ++i)
        out.append(text.mid(b[i - 1], b[i] - b[i - 1]));
    return out;
}

std::vector<qsizetype> graphemeBoundaries(const QString &text)
{
    return boundaries(text);
}

qsizetype graphemeCount(const QString &text)
{
    return qsizetype(boundaries(text).size()) - 1;
}

QString graphemePrefix(const QString &text, qsizetype count)
{
    if (count <= 0)
        return QString();
    const auto b = boundaries(text);
    const qsizetype n = qsizetype(b.size()) - 1;
    return count >= n ? text : text.left(b[count]);
}

QString graphemeSuffix(const QString &text, qsizetype count)
{
    if (count <= 0)
        return QString();
    const auto b = boundaries(text);
    const qsizetype n = qsizetype(b.size()) - 1;
    return count >= n ? text : text.mid(b[n - count]);
}

QString graphemeDropFirst(const QString &text, qsizetype count)
{
    const auto b = boundaries(text);
    const qsizetype n = qsizetype(b.size()) - 1;
    if (count <= 0)
        return text;
    return count >= n ? QString() : text.mid(b[count]);
}

QString graphemeDropLast(const QString &text, qsizetype count)
{
    const auto b = boundaries(text);
    const qsizetype n = qsizetype(b.size()) - 1;
    if (count <= 0)
        return text;
    return count >= n ? QString() : text.left(b[n - count]);
}

bool hasPrefix(const QString &text, const QString &prefix)
{
    if (prefix.isEmpty())
        return true;
    const QString t = nfc(text);
    const QString p = nfc(prefix);
    if (!t.startsWith(p))
        return false;
    const auto b = boundaries(t);
    return std::find(b.begin(), b.end(), p.size()) != b.end();
}

bool hasSuffix(const QString &text, const QString &suffix)
{
    if (suffix.isEmpty())
        return true;
    const QString t = nfc(text);
    const QString s = nfc(suffix);
    if (!t.endsWith(s))
        return false;
    const auto b = boundaries(t);
    return std::find(b.begin(), b.end(), t.size() - s.size()) != b.end();
}

QString nfc(const QString &text)
{
    const icu::Normalizer2 *n = nfcNormalizer();
    if (!n)
        return text;
    icu::UnicodeString u = toICU(text);
    UErrorCode status = U_ZERO_ERROR;
    if (n->isNormalized(u, status) && U_SUCCESS(status))
        return text;
    status = U_ZERO_ERROR;
    icu::UnicodeString out = n->normalize(u, status);
    return U_SUCCESS(status) ? fromICU(out) : text;
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    return a == b || nfc(a) == nfc(b);
}

size_t canonicalHash(const QString &text, size_t seed)
{
    return qHash(nfc(text), seed);
}

// ---- Regex ----

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    QString error;
};

Regex::Regex(const QString &pattern, int options) : d(std::make_unique<Impl>())
{
    uint32_t flags = 0;
    if (options & CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & Multiline)
        flags |= UREGEX_MULTILINE;
    if (options & DotAll)
        flags |= UREGEX_DOTALL;
    if (options & Comments)
        flags |= UREGEX_COMMENTS;
    UErrorCode status = U_ZERO_ERROR;
    UParseError perr;
    d->pattern.reset(icu::RegexPattern::compile(toICU(pattern), flags, perr, status));
    if (U_FAILURE(status)) {
        d->pattern.reset();
        d->error = QStringLiteral("%1 at offset %2").arg(QString::fromLatin1(u_errorName(status))).arg(perr.offset);
    }
}

Regex::~Regex() = default;

bool Regex::isValid() const { return d->pattern != nullptr; }
QString Regex::errorText() const { return d->error; }

namespace {
struct MatcherRun {
    icu::UnicodeString input;
    std::unique_ptr<icu::RegexMatcher> matcher;
};

std::unique_ptr<MatcherRun> makeMatcher(const icu::RegexPattern *pattern, const QString &text)
{
    if (!pattern)
        return nullptr;
    auto run = std::make_unique<MatcherRun>();
    run->input = toICU(text);
    UErrorCode status = U_ZERO_ERROR;
    run->matcher.reset(pattern->matcher(run->input, status));
    if (U_FAILURE(status))
        return nullptr;
    return run;
}

Regex::Match readMatch(icu::RegexMatcher &m, const QString &text)
{
    Regex::Match out;
    UErrorCode status = U_ZERO_ERROR;
    out.start = m.start(status);
    out.length = m.end(status) - out.start;
    const int32_t groups = m.groupCount();
    for (int32_t g = 0; g <= groups; ++g) {
        status = U_ZERO_ERROR;
        const int32_t s = m.start(g, status);
        const int32_t e = m.end(g, status);
        if (U_FAILURE(status) || s < 0) {
            out.groups.append(QString());
            out.groupRanges.emplace_back(-1, 0);
        } else {
            out.groups.append(text.mid(s, e - s));
            out.groupRanges.emplace_back(s, e - s);
        }
    }
    return out;
}
} // namespace

bool Regex::contains(const QString &text) const
{
    auto run = makeMatcher(d->pattern.get(), text);
    if (!run)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    return run->matcher->find(0, status) && U_SUCCESS(status);
}

bool Regex::matchesEntirely(const QString &text) const
{
    auto run = makeMatcher(d->pattern.get(), text);
    if (!run)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    return run->matcher->matches(status) && U_SUCCESS(status);
}

std::optional<Regex::Match> Regex::firstMatch(const QString &text, qsizetype from) const
{
    auto run = makeMatcher(d->pattern.get(), text);
    if (!run || from > text.size())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!run->matcher->find(int64_t(from), status) || U_FAILURE(status))
        return std::nullopt;
    return readMatch(*run->matcher, text);
}

std::vector<Regex::Match> Regex::allMatches(const QString &text) const
{
    std::vector<Match> out;
    auto run = makeMatcher(d->pattern.get(), text);
    if (!run)
        return out;
    while (run->matcher->find())
        out.push_back(readMatch(*run->matcher, text));
    return out;
}

qsizetype Regex::countMatches(const QString &text) const
{
    qsizetype n = 0;
    auto run = makeMatcher(d->pattern.get(), text);
    if (!run)
        return 0;
    while (run->matcher->find())
        ++n;
    return n;
}

QString Regex::replaceAll(const QString &text, const QString &replacement) const
{
    auto run = makeMatcher(d->pattern.get(), text);
    if (!run)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = run->matcher->replaceAll(toICU(replacement), status);
    return U_SUCCESS(status) ? fromICU(out) : text;
}

} // namespace Support::Text
