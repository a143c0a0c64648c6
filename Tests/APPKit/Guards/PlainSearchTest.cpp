#include "APPKit/Guards/PlainSearch.h"

#include <gtest/gtest.h>

// The blank-anchored search answers exactly as searching " " + phrase would.
TEST(PlainSearch, BlankAnchoredPhrasesAgreeWithSubstringSearch)
{
    const QStringList phrases{"on it", "ill ", "i will ", "my stuff", "x"};
    const Guards::BlankAnchoredPhrases search(phrases);
    for (const char *haystack : {" on items ", "on it", " bacon it ", " ill", " ill ", " still ",
                                 "  i will  ", " i willow ", " ... my stuff", " x", " ", "",
                                 "x y", " yx", " my stuf"}) {
        const QString h = QString::fromUtf8(haystack);
        bool expected = false;
        for (const QString &p : phrases)
            expected = expected || h.contains(u' ' + p);
        EXPECT_EQ(search.foundIn(h), expected) << haystack;
    }
    EXPECT_TRUE(Guards::BlankAnchoredPhrases({""}).foundIn(u"a b"));
    EXPECT_FALSE(Guards::BlankAnchoredPhrases({""}).foundIn(u"ab"));
}
