#include "APPKit/Guards/CommitmentClassifier.h"

#include <QStringList>
#include <cmath>
#include <set>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

using namespace CommitmentClassifier;

namespace {

// Indices of the features that are on, feature 36 (the length) left out.
std::set<int> flagsOn(const Features &f)
{
    std::set<int> on;
    for (int i = 0; i < featureCount; ++i)
        if (i != 36 && f[i] != 0.0)
            on.insert(i);
    return on;
}

double logit(double p)
{
    return std::log(p / (1.0 - p));
}

} // namespace

TEST(CommitmentClassifier, WorkedExamples)
{
    const struct {
        QString text;
        std::set<int> on;
        double length;
        double z;     // NAN where only the score is given
        double score;
    } cases[] = {
        {"I'll send you the invoice tomorrow", {0, 12, 47, 48, 49, 51}, 0.3, 4.644207, 0.990474},
        {u"I\u2019ll send you the invoice tomorrow"_qs, {0, 12, 47, 48, 49, 51}, 0.3, 4.644207,
         0.990474},
        {"Can you send me the report?", {18, 19, 37, 39, 48, 49}, 0.3, -6.940167, 0.000967},
        {"ok", {}, 0.05, NAN, 0.011294},
        {"I'll try to send the quote tomorrow", {0, 43, 49, 51}, 0.35, NAN, 0.058376},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Features f = features(c.text);
        EXPECT_EQ(flagsOn(f), c.on);
        EXPECT_DOUBLE_EQ(f[36], c.length);
        const double s = score(c.text);
        EXPECT_NEAR(s, c.score, 1e-6);
        if (!std::isnan(c.z)) {
            EXPECT_NEAR(logit(s), c.z, 1e-6);
        }
    }
    EXPECT_TRUE(isCommitment("I'll send you the invoice tomorrow"));
    EXPECT_FALSE(isCommitment("I'll try to send the quote tomorrow"));
}

TEST(CommitmentClassifier, EachPatternFires)
{
    const struct {
        const char16_t *text;
        int feature;
    } cases[] = {
        {u"she'll do it", 38},
        {u"Sara is going to call", 38},
        {u"Will you be there", 39},     // opener without a question mark
        {u"  \tdoes it work", 39},
        {u"what?", 39},
        {u"we emailed them", 40},
        {u"done already", 40},
        {u"probably not", 41},
        {u"fingers crossed", 42},
        {u"ill try tonight", 43},
        {u"if so then yes", 44},
        {u"if you need me", 44},
        {u"when it clears up", 45},
        {u"i'll be late", 46},
        {u"ill honestly go", 46},
        {u"ill ring them now", 47},
        {u"ya know", 48},
        {u"owe you $ 5", 50},
        {u"at 10:30pm", 51},
        {u"by thursday", 51},
        {u"by someday", 51},
        {u"lol", 52},
        {u"\U0001F602", 52},
        {u"\U0001F639", 52},
        {u"i'm going to bed", 53},
        {u"the freelance gig", 29},     // plain substring: "free" in "freelance"
        {u"bacon item", 14},
        {u"it's going to rain", 35},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(features(text)[c.feature], 1.0) << text.toStdString() << " f" << c.feature;
    }
}

TEST(CommitmentClassifier, PatternsKeepTheirBoundaries)
{
    const struct {
        const char16_t *text;
        int feature;
        double value;
    } cases[] = {
        {u"anyway", 48, 0},
        {u"mates", 52, 0},
        {u"is it ok", 39, 1},
        {u"this is fine", 39, 0},     // the opener must start the text
        {u"\n  will it", 39, 1},      // the blank trim keeps the line break; \s* takes it
        {u"iffy plan", 44, 0},
        {u"it will be fine", 46, 1},  // no boundary before "ill"
        {u"i'll  be there", 47, 0},
        {u"price is $5", 50, 1},
        {u"price is 5$", 50, 0},
        {u"at 10ish", 51, 0},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(features(text)[c.feature], c.value) << text.toStdString() << " f" << c.feature;
    }
}

TEST(CommitmentClassifier, LengthCountsBlankSeparatedWords)
{
    QStringList forty;
    for (int i = 0; i < 40; ++i)
        forty.append("word");
    EXPECT_DOUBLE_EQ(features(forty.join(' '))[36], 2.0);
    EXPECT_DOUBLE_EQ(features("one\ntwo\tthree   four")[36], 0.1);
    EXPECT_DOUBLE_EQ(features("")[36], 0.0);
}

TEST(CommitmentClassifier, ScoresAgreeAcrossThreads)
{
    const QStringList texts{
        "I'll send you the invoice tomorrow", "Can you send me the report?", "ok",
        "I'll try to send the quote tomorrow", "haha mate", "I'm gonna have a nap",
        "I'll pay you the $20 back on Friday", "Will do, I'll get back to you tonight",
    };
    std::vector<double> expected;
    for (const QString &t : texts)
        expected.push_back(score(t));
    std::vector<std::vector<double>> seen(4);
    std::vector<std::thread> threads;
    for (auto &out : seen)
        threads.emplace_back([&texts, &out] {
            for (int round = 0; round < 50; ++round)
                for (const QString &t : texts)
                    out.push_back(score(t));
        });
    for (auto &t : threads)
        t.join();
    for (const auto &out : seen)
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], expected[i % texts.size()]);
}
