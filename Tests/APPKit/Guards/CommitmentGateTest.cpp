#include "APPKit/Guards/CommitmentGate.h"

#include <gtest/gtest.h>

TEST(CommitmentGate, ShouldClassify)
{
    const struct {
        const char16_t *text;
        bool classify;
    } cases[] = {
        {u"I will send it", true},
        {u"Send it over", false},                 // three tokens
        {u"Please send the deck Friday", false},  // no first-person word
        {u"I'm on it now", true},                 // " on it"
        {u"I\u2019m on it now", true},
        {u"My notes are on items here", true},    // "on it" may end inside a token
        {u"I'll grab the milk later", true},      // "ill " ends at a token end
        {u"Illegal parking again, me thinks", false}, // "ill " needs the token to end
        {u"We'll get back to you soon", true},
        {u"Let's meet up next week", false},      // first person but no marker
        {u"Let me check and see", true},
        {u"Lets me think about it", false},       // "lets me" is not "let me"
        {u"me and the team will do it", true},
        {u"I am sending that over", false},
        {u"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommitmentGate::shouldClassify(QString::fromUtf16(c.text), false), c.classify)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(CommitmentGate, CommandsAreNeverClassified)
{
    EXPECT_FALSE(CommitmentGate::shouldClassify("I will send it", true));
    EXPECT_FALSE(CommitmentGate::shouldClassify("I'll send you the invoice tomorrow", true));
}
