#include "APPKit/Guards/ImportFilter.h"

#include <gtest/gtest.h>

using namespace ImportFilter;

namespace {

Candidate candidate(const QString &text, int participants = 1,
                    const QString &handle = "+61 400 123 456", const QStringList &thread = {})
{
    return Candidate{text, participants, handle, thread};
}

} // namespace

TEST(ImportFilter, RejectsInFixedOrder)
{
    const QString fine = "I'll drop the keys round after work";
    const struct {
        Candidate candidate;
        std::optional<Rejection> rejection;
    } cases[] = {
        {candidate(fine), std::nullopt},
        {candidate(fine, 0), std::nullopt},
        {candidate(fine, 2), Rejection::group},
        // group wins over every later test
        {candidate("ok", 2, "12345"), Rejection::group},
        {candidate(fine, 1, "12345"), Rejection::shortcode},
        {candidate("ok", 1, "12345"), Rejection::shortcode},
        {candidate("ok thanks mate"), Rejection::tooShort},
        {candidate("  ok thanks mate \n"), Rejection::tooShort},
        {candidate("https://example.com/a see this one"), Rejection::linkOnly},
        {candidate("https://example.com/a have a look at this one"), std::nullopt},
        // a bare address counts its scheme, host labels and path segments as tokens
        {candidate("https://x.io"), Rejection::tooShort},
        {candidate("https://x.io/a/b"), Rejection::linkOnly},
        {candidate("Your code is 482913"), Rejection::automated},
        {candidate("Back in 2025 for sure"), Rejection::automated},
        {candidate("See you at 10:30 tomorrow"), std::nullopt},
        {candidate("Check the footprint on the plan tomorrow"), Rejection::automated},
        {candidate("I'll send it in a separate email tomorrow"), Rejection::sensitiveThread},
        {candidate("I'll come and get my stuff on Saturday"), Rejection::sensitiveThread},
        {candidate(fine, 1, "+61 400 123 456", {"ok", "sorry to hear about the divorce"}),
         Rejection::sensitiveThread},
        {candidate("Visiting (hospital) later today ok"), std::nullopt},
        {candidate("Visiting\nhospital later today ok"), std::nullopt},
        // the automated test runs before the sensitive one
        {candidate("Your code is for the hospital visit"), Rejection::automated},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reject(c.candidate), c.rejection) << c.candidate.text.toStdString();
}

TEST(ImportFilter, ShortCodes)
{
    for (const char16_t *yes : {u"12345", u"+1-234", u"1 2 3", u"\u0661\u0662\u0663"})
        EXPECT_TRUE(isShortcode(QString::fromUtf16(yes))) << QString::fromUtf16(yes).toStdString();
    for (const char16_t *no : {u"+61 400-123-456", u"1234567", u"1234a", u"123@x", u"", u"+-",
                               u"(123)"})
        EXPECT_FALSE(isShortcode(QString::fromUtf16(no))) << QString::fromUtf16(no).toStdString();
}

TEST(ImportFilter, LinkOnly)
{
    EXPECT_TRUE(isLinkOnly("https://example.com"));
    EXPECT_TRUE(isLinkOnly("www.example.com see this one"));
    // A line break joins words to the address's piece, which is dropped whole.
    EXPECT_TRUE(isLinkOnly("https://example.com\nlook at this now"));
    EXPECT_FALSE(isLinkOnly("https://example.com look at this now"));
    EXPECT_FALSE(isLinkOnly("HTTPS://example.com have a look at this"));
    EXPECT_FALSE(isLinkOnly("http://a.b have a look at this one"));
}

TEST(ImportFilter, AutomatedNeedsFourDigitTokenInShortMessages)
{
    EXPECT_TRUE(isAutomated("Reply STOP to opt out"));
    EXPECT_TRUE(isAutomated(u"Table for \u0664\u0665\u0666\u0667 please"_qs));
    EXPECT_FALSE(isAutomated("Table for 123 please"));
    EXPECT_FALSE(isAutomated("We moved in back in 2019 and love it here"));
}

TEST(ImportFilter, RejectionRawValues)
{
    for (Rejection r : {Rejection::group, Rejection::shortcode, Rejection::automated,
                        Rejection::linkOnly, Rejection::tooShort, Rejection::sensitiveThread})
        EXPECT_EQ(rejectionFromRawValue(rawValue(r)), r);
    EXPECT_EQ(rawValue(Rejection::linkOnly), "linkOnly");
    EXPECT_EQ(rejectionFromRawValue("LinkOnly"), std::nullopt);
    EXPECT_EQ(rejectionFromRawValue(""), std::nullopt);
}
