#include "APPKit/Support/Text.h"

#include <gtest/gtest.h>

using namespace Support::Text;

TEST(Text, LowercasingIsFullAndLocaleIndependent)
{
    EXPECT_EQ(lowercased(QStringLiteral("I'LL SEND İT")), QStringLiteral("i'll send i̇t"));
    EXPECT_EQ(lowercased(QStringLiteral("ΣΟΦΟΣ")), QStringLiteral("σοφος"));
}

TEST(Text, TheThreeTrimSets)
{
    const QString nbsp = QStringLiteral("\u00A0");
    const QString text = QStringLiteral("\n\t ") + nbsp + QStringLiteral("word ") + QStringLiteral("\u2028");
    EXPECT_EQ(trimmedWhitespaceAndNewlines(text), QStringLiteral("word"));
    EXPECT_EQ(trimmedBlanksAndTabs(QStringLiteral("\t a\n ")), QStringLiteral("a\n"));
    EXPECT_EQ(trimmedWhiteSpace(text), QStringLiteral("word"));
    EXPECT_EQ(trimmedWhitespaceAndNewlines(QStringLiteral(" \n ")), QString());
}

TEST(Text, GraphemeClustersAreNeverSplit)
{
    // e + combining acute, a flag (two regional indicators), a family emoji.
    const QString text = QStringLiteral("e\u0301🇩🇪👨‍👩‍👧x");
    EXPECT_EQ(graphemeCount(text), 4);
    EXPECT_EQ(graphemePrefix(text, 1), QStringLiteral("e\u0301"));
    EXPECT_EQ(graphemeSuffix(text, 2), QStringLiteral("👨‍👩‍👧x"));
    EXPECT_EQ(graphemeDropFirst(text, 3), QStringLiteral("x"));
    EXPECT_EQ(graphemeDropLast(text, 10), QString());
    EXPECT_FALSE(hasPrefix(QStringLiteral("e\u0301x"), QStringLiteral("e")));
    EXPECT_TRUE(hasPrefix(QStringLiteral("\u00E9x"), QStringLiteral("e\u0301")));
    EXPECT_TRUE(hasSuffix(QStringLiteral("caf\u00E9"), QStringLiteral("fe\u0301")));
}

TEST(Text, CanonicalEquivalence)
{
    EXPECT_TRUE(canonicallyEqual(QStringLiteral("caf\u00E9"), QStringLiteral("cafe\u0301")));
    EXPECT_EQ(canonicalHash(QStringLiteral("caf\u00E9")), canonicalHash(QStringLiteral("cafe\u0301")));
    EXPECT_FALSE(canonicallyEqual(QStringLiteral("cafe"), QStringLiteral("caf\u00E9")));
}

TEST(Text, CharacterClasses)
{
    EXPECT_TRUE(isAlphanumeric(U'ß'));
    EXPECT_TRUE(isAlphanumeric(U'\u0301')); // a mark
    EXPECT_TRUE(isAlphanumeric(U'٣'));
    EXPECT_FALSE(isAlphanumeric(U':'));
    EXPECT_TRUE(isWhiteSpace(U'\u2003'));
    EXPECT_FALSE(isBlankOrTab(U'\n'));
}

TEST(Text, IcuRegex)
{
    const Regex re(QStringLiteral("\\b(\\d{1,2}):(\\d{2})\\s*(am|pm)?\\b"), Regex::CaseInsensitive);
    ASSERT_TRUE(re.isValid());
    const auto m = re.firstMatch(QStringLiteral("call at 3:30 PM today"));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->groups.at(0), QStringLiteral("3:30 PM"));
    EXPECT_EQ(m->groups.at(3), QStringLiteral("PM"));
    EXPECT_EQ(m->start, 8);
    EXPECT_EQ(re.countMatches(QStringLiteral("1:00 and 2:15am")), 2);
    EXPECT_EQ(Regex(QStringLiteral("\\s+")).replaceAll(QStringLiteral("a  b\tc"), QStringLiteral(" ")), QStringLiteral("a b c"));
    EXPECT_TRUE(Regex(QStringLiteral("\\p{L}+")).matchesEntirely(QStringLiteral("héllo")));
    EXPECT_FALSE(Regex(QStringLiteral("(")).isValid());
}
