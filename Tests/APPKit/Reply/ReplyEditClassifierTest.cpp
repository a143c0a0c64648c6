#include "APPKit/Reply/ReplyEditClassifier.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(ReplyEditClassifier, Classify)
{
    struct Case {
        const char *suggested;
        const char *sent;
        const char *expected;
    };
    const Case cases[] = {
        {"See you at 3", "  See you at 3\n", "none"},
        {"See you at 3", "see you at 3!", "cosmetic"},
        {"See you at 3", "See  you, at 3 \xF0\x9F\x98\x80", "cosmetic"},
        {"Caf\xC3\xA9 works", "CAF\xC3\x89 works", "cosmetic"},
        {"I don't know", "I dont know", "material"},
        {"See you at 3", "See you at 4", "material"},
        {"See you at 3", "See you at 3 then", "material"},
        {"Sure", "", "material"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Reply::ReplyEditClassifier::classify(QString::fromUtf8(c.suggested), QString::fromUtf8(c.sent)),
                  c.expected)
            << c.suggested << " -> " << c.sent;
}
