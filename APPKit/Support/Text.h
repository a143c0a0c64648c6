#pragma once
// Text rules shared by every part of the core: lower-casing, trimming,
// character classes, grapheme clusters, canonical equivalence and ICU regular
// expressions. Everything that counts or compares user text goes through here
// so that all callers agree on what a character, a blank or a word is.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace Support::Text {

// Full Unicode lower-case mapping, independent of the locale.
QString lowercased(const QString &text);
// The form in which texts compare without regard to letter case: lower-cased
// under the locale (an ICU or BCP 47 name, e.g. "tr_TR"; the root locale when
// empty), then fully case-folded, in NFC. Accents and other marks still count.
QString caseless(const QString &text, const QString &localeName);

// The three trim sets in use:
//  - white space and line breaks: general category Z*, tab, U+000A..U+000D, U+0085
//  - blanks and tabs: general category Zs and tab
//  - Unicode White_Space property
QString trimmedWhitespaceAndNewlines(const QString &text);
QString trimmedBlanksAndTabs(const QString &text);
QString trimmedWhiteSpace(const QString &text);

bool isWhitespaceOrNewline(char32_t c); // first set above
bool isBlankOrTab(char32_t c);          // second set
bool isWhiteSpace(char32_t c);          // Unicode White_Space
bool isAlphanumeric(char32_t c);        // general categories L, M, N
bool isLetter(char32_t c);              // L
bool isAlphabetic(char32_t c);          // Unicode Alphabetic property
bool isNumber(char32_t c);              // N
bool isDecimalDigit(char32_t c);        // Nd
bool isUppercase(char32_t c);
bool isLowercase(char32_t c);           // Unicode Lowercase property
bool isPunctuation(char32_t c);         // P

// Code points of a string, in order.
std::vector<char32_t> codePoints(const QString &text);

// Grapheme clusters ("characters" as a user sees them).
QStringList graphemes(const QString &text);
// Their UTF-16 start offsets followed by the text's length (just {0} when empty).
std::vector<qsizetype> graphemeBoundaries(const QString &text);
qsizetype graphemeCount(const QString &text);
QString graphemePrefix(const QString &text, qsizetype count);
QString graphemeSuffix(const QString &text, qsizetype count);
QString graphemeDropFirst(const QString &text, qsizetype count);
QString graphemeDropLast(const QString &text, qsizetype count);
// Prefix/suffix tests by canonical equivalence that never split a cluster.
bool hasPrefix(const QString &text, const QString &prefix);
bool hasSuffix(const QString &text, const QString &suffix);

// Canonical equivalence (NFC).
QString nfc(const QString &text);
bool canonicallyEqual(const QString &a, const QString &b);
size_t canonicalHash(const QString &text, size_t seed = 0);

// A regular expression in ICU syntax, compiled once and safe to share between
// threads (each call makes its own matcher).
class Regex {
public:
    enum Option { None = 0, CaseInsensitive = 1, Multiline = 2, DotAll = 4, Comments = 8 };
    explicit Regex(const QString &pattern, int options = None);
    ~Regex();
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;

    bool isValid() const;
    QString errorText() const;

    struct Match {
        qsizetype start = 0;  // UTF-16 offsets into the searched text
        qsizetype length = 0;
        QStringList groups;   // group 0 is the whole match; absent groups are null
        std::vector<std::pair<qsizetype, qsizetype>> groupRanges; // start, length; start -1 when absent
    };

    bool contains(const QString &text) const;        // a match anywhere
    bool matchesEntirely(const QString &text) const; // the whole text
    std::optional<Match> firstMatch(const QString &text, qsizetype from = 0) const;
    std::vector<Match> allMatches(const QString &text) const;
    qsizetype countMatches(const QString &text) const;
    // Replacement text uses ICU's $1 syntax.
    QString replaceAll(const QString &text, const QString &replacement) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Support::Text
