#include "APPKit/Guards/PhrasingGuard.h"

#include <gtest/gtest.h>

using namespace PhrasingGuard;

TEST(PhrasingGuard, TokenizeSplitsBlindToCaseApostrophesAndPunctuation)
{
    const struct {
        QString text;
        QStringList tokens;
    } cases[] = {
        {"Don't move the 3:30 PM call!", {"dont", "move", "the", "3:30", "pm", "call"}},
        {u"Don\u2019t move the 3:30 PM call!"_qs, {"dont", "move", "the", "3:30", "pm", "call"}},
        {"10:30am e-mail $5", {"10:30am", "e", "mail", "5"}},
        {"", {}},
        {"?!... -- ''", {}},
        {u"Straße ÉCOLE \u0928\u092E\u0938\u094D\u0924\u0947 \u0663\u0664"_qs,
         {u"straße"_qs, u"école"_qs, u"\u0928\u092E\u0938\u094D\u0924\u0947"_qs,
          u"\u0663\u0664"_qs}},
        {u"ß\u0130x"_qs, {u"ßi\u0307x"_qs}}, // full lower-case mapping of dotted capital I
        {u"a\U0001F602b"_qs, {"a", "b"}},
        // A variation selector or joiner belongs to the character before it,
        // never a token of its own and never a cut inside a word.
        {u"Sure\u2764\uFE0F I'll send"_qs, {u"sure\u2764\uFE0F"_qs, "ill", "send"}},
        {u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \u0628\u0631\u0645"_qs,
         {u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"_qs, u"\u0628\u0631\u0645"_qs}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokenize(c.text), c.tokens) << c.text.toStdString();
}

TEST(PhrasingGuard, TimeTokens)
{
    for (const char *yes : {"3:30", "7pm", "7:30pm", "21st", "2025", "tues", "sept", "jan", "arvo",
                            "oclock", "may", "thursday", "thu", "22nd", "3rd", "14th", "10", ":pm", "::am"})
        EXPECT_TRUE(isTimeToken(QString::fromUtf8(yes))) << yes;
    EXPECT_TRUE(isTimeToken(u"\u0663\u0664"_qs)); // digits of another script
    EXPECT_TRUE(isTimeToken(u"\u00BD"_qs));       // a fraction has a numeric value
    for (const char *no : {"first", ":", "th", "pm30", "xam", "deck", "10x", "a:30", "st"})
        EXPECT_FALSE(isTimeToken(QString::fromUtf8(no))) << no;
}

TEST(PhrasingGuard, NonTimeTokensDropConnectivesOnlyBesideTimeTokens)
{
    EXPECT_EQ(nonTimeTokens({"meet", "at", "the", "3pm", "slot"}), QStringList({"meet", "slot"}));
    EXPECT_EQ(nonTimeTokens({"the", "report"}), QStringList({"the", "report"}));
    EXPECT_EQ(nonTimeTokens({"friday", "of", "next", "week"}), QStringList());
    // Neighbours are judged in the given list: "this" next to dropped "next".
    EXPECT_EQ(nonTimeTokens({"report", "this", "next", "deck"}),
              QStringList({"report", "this", "next", "deck"}));
    EXPECT_EQ(nonTimeTokens({"next"}), QStringList({"next"}));
}

TEST(PhrasingGuard, ValidateTimeTokens)
{
    const auto timeOnly = Substitution::timeTokens;
    EXPECT_FALSE(validate("Send the deck at 4pm", "Send the deck at 3pm", timeOnly));
    EXPECT_FALSE(validate("Lunch on Saturday", "Lunch on Friday", timeOnly));
    EXPECT_EQ(validate("Send the memo at 4pm", "Send the deck at 3pm", timeOnly),
              (Violation{{"deck"}, {"memo"}}));
    EXPECT_EQ(validate("deck send", "send deck", timeOnly), (Violation{{}, {}}));
    // Counts per token; each token listed once, sorted by code point.
    EXPECT_EQ(validate("zebra apple apple", "mango mango kiwi", timeOnly),
              (Violation{{"kiwi", "mango"}, {"apple", "zebra"}}));
    EXPECT_EQ(validate(u"a \uFB01 \U0001D400"_qs, "a", timeOnly),
              (Violation{{}, {u"\uFB01"_qs, u"\U0001D400"_qs}}));
}

TEST(PhrasingGuard, ValidateAppendOnly)
{
    const auto append = Substitution::appendOnly;
    EXPECT_FALSE(validate("Thanks, see you then", "Thanks", append));
    EXPECT_FALSE(validate("anything at all", "", append));
    EXPECT_FALSE(validate("Thanks", "thanks!", append));
    EXPECT_EQ(validate("Thank you", "Thanks", append), (Violation{{"thanks"}, {}}));
    EXPECT_EQ(validate("soon see you", "see you soon", append), (Violation{{}, {}}));
    EXPECT_EQ(validate("see", "see you you", append), (Violation{{"you", "you"}, {}}));
}

TEST(PhrasingGuard, ViolationDescription)
{
    EXPECT_EQ((Violation{{"deck"}, {"memo"}}).description(),
              R"(PhrasingGuard: non-time tokens changed (removed: ["deck"], added: ["memo"]))");
    EXPECT_EQ((Violation{{}, {"a\"b", "c\\d", "e"}}).description(),
              R"(PhrasingGuard: non-time tokens changed (removed: [], added: ["a\"b", "c\\d", "e"]))");
}
