#pragma once
// The plain, case-sensitive substring searches that the commitment lists use,
// over UTF-16 code units, tuned for short texts and short needles.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string_view>

namespace Guards {

inline bool containsPlain(QStringView haystack, QStringView needle)
{
    const std::u16string_view h(haystack.utf16(), size_t(haystack.size()));
    const std::u16string_view n(needle.utf16(), size_t(needle.size()));
    return h.find(n) != std::u16string_view::npos;
}

// A list of phrases, each searched as a blank followed by the phrase: the
// answer equals "any haystack.contains(' ' + phrase)", found by looking only
// behind each blank at the phrases that start with the next code unit.
class BlankAnchoredPhrases {
public:
    explicit BlankAnchoredPhrases(const QStringList &phrases)
    {
        for (const QString &phrase : phrases) {
            if (phrase.isEmpty())
                matchesAnyBlank = true;
            else
                byFirstUnit[phrase.at(0).unicode()].append(phrase);
        }
    }

    bool foundIn(QStringView haystack) const
    {
        const qsizetype n = haystack.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (haystack[i] != u' ')
                continue;
            if (matchesAnyBlank)
                return true;
            if (i + 1 >= n)
                break;
            const auto bucket = byFirstUnit.constFind(haystack[i + 1].unicode());
            if (bucket == byFirstUnit.cend())
                continue;
            const QStringView rest = haystack.mid(i + 1);
            for (const QString &phrase : *bucket)
                if (rest.startsWith(phrase))
                    return true;
        }
        return false;
    }

private:
    QHash<char16_t, QList<QString>> byFirstUnit;
    bool matchesAnyBlank = false;
};

} // namespace Guards
