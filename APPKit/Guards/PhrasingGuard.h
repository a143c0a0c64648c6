#pragma once
// The word unit of commitment detection, and the check that a rewritten text
// changes only what its caller allows.
//
// A token is lower-cased text with apostrophes (' and U+2019) removed, cut at
// every user-perceived character (grapheme cluster) none of whose scalars is a
// letter, mark, number, ":" or apostrophe. The gate, promise verification, the
// import filter and the next-action test all count and compare words in this
// one form, and find them again in the text through the same spans.

#include <QString>
#include <QList>
#include <QStringList>
#include <utility>
#include <optional>

namespace PhrasingGuard {

QStringList tokenize(const QString &text);

// Where each token of `text` stands in it, as UTF-16 [start, end) offsets:
// the i-th span is the source of the i-th token, apostrophes at its ends
// included.
QList<std::pair<qsizetype, qsizetype>> tokenSpans(const QString &text);

// What a rewrite may change relative to its source.
enum class Substitution {
    timeTokens, // only time expressions and the small words beside them
    appendOnly, // the source's words stay, in order, at the front
};

// The tokens a rejected rewrite lost and brought in.
struct Violation {
    QStringList removed;
    QStringList added;

    QString description() const;
    friend bool operator==(const Violation &, const Violation &) = default;
};

// Clock times, numbers, ordinals, day, month and time-of-day words.
bool isTimeToken(const QString &token);

// The tokens with time tokens dropped, and "the", "of", "this" and "next"
// dropped where they stand next to a time token (judged in the given list).
QStringList nonTimeTokens(const QStringList &tokens);

// nullopt when `output` rewrites `source` within `permitting`; otherwise the
// violation that rejects it.
std::optional<Violation> validate(const QString &output, const QString &source,
                                  Substitution permitting);

} // namespace PhrasingGuard
