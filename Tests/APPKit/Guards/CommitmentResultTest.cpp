#include "APPKit/Guards/CommitmentResult.h"

#include "APPKit/Support/JsonDecode.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>

namespace {

CommitmentResult firing(const QString &promise, double confidence = 0.9)
{
    return CommitmentResult(true, confidence, promise);
}

std::optional<CommitmentResult> decode(const char *json)
{
    return Support::Json::tryDecode<CommitmentResult>(
        QJsonDocument::fromJson(QByteArray(json)).object());
}

} // namespace

TEST(CommitmentResult, VerifiedPromiseIsTheUsersOwnSpan)
{
    const struct {
        const char16_t *promise;
        const char16_t *text;
        std::optional<QString> verified;
    } cases[] = {
        {u"send the deck by friday", u"OK so I'll send the deck, by Friday!",
         "send the deck, by Friday"},
        {u"ill call mum", u"I'll call Mum tonight", "I'll call Mum"},
        {u"ill call mum", u"I\u2019ll call Mum tonight", u"I\u2019ll call Mum"_qs},
        {u"send it", u"I said 'send it' twice", "'send it'"},
        {u"send the deck", u"send the new deck", std::nullopt},
        {u"the deck", u"Send the deck, then the deck again", "the deck"},
        {u"book 10:30", u"Can I book 10:30?", "book 10:30"},
        {u"Café bill", u"pay the cafe\u0301 bill now", u"cafe\u0301 bill"_qs}, // canonically equal
        {u"e mail them", u"I'll e-mail them", "e-mail them"},
        {u"call mum tonight please", u"call mum tonight", std::nullopt}, // promise longer
        {u"...", u"anything ...", std::nullopt},                          // no tokens
        {u"", u"anything", std::nullopt},
        {u"👍 send it", u"👍 send it 👍", "send it"},
        // An emoji with its variation selector touching a word, and a Persian
        // word with a zero-width non-joiner, stay one word each.
        {u"send the deck", u"Sure\u2764\uFE0F I'll send the deck tomorrow", "send the deck"},
        {u"\u06AF\u0632\u0627\u0631\u0634 \u0631\u0627 \u0628\u0641\u0631\u0633\u062A\u0645",
         u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \u06AF\u0632\u0627\u0631\u0634 "
         u"\u0631\u0627 \u0628\u0641\u0631\u0633\u062A\u0645 \u0641\u0631\u062F\u0627",
         u"\u06AF\u0632\u0627\u0631\u0634 \u0631\u0627 \u0628\u0641\u0631\u0633\u062A\u0645"_qs},
    };
    for (const auto &c : cases) {
        const QString promise = QString::fromUtf16(c.promise);
        EXPECT_EQ(firing(promise).verifiedPromise(QString::fromUtf16(c.text)), c.verified)
            << promise.toStdString();
    }
}

TEST(CommitmentResult, VerificationNeedsFireAndEnoughConfidence)
{
    const QString text = "I'll send the deck";
    EXPECT_EQ(firing("send the deck", 0.85).verifiedPromise(text), "send the deck");
    EXPECT_EQ(firing("send the deck", 0.8499999).verifiedPromise(text), std::nullopt);
    EXPECT_EQ(firing("send the deck", std::nan("")).verifiedPromise(text), std::nullopt);
    EXPECT_EQ(CommitmentResult(false, 1.0, "send the deck").verifiedPromise(text), std::nullopt);
    EXPECT_EQ(CommitmentResult(true, 1.0).verifiedPromise(text), std::nullopt);
}

TEST(CommitmentResult, DecodesTheBackendAnswer)
{
    const auto minimal = decode(R"({"fire": true, "confidence": 0.9})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(*minimal, CommitmentResult(true, 0.9));

    const auto full = decode(R"({"fire": false, "confidence": 1, "promise": "p",
        "nextAction": null, "due": {"date": "2026-01-02", "time": null},
        "counterpart": "Sam", "kind": "task", "extra": [1, 2]})");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, CommitmentResult(false, 1.0, "p", std::nullopt,
                                      CommitmentResult::DueWire("2026-01-02"), "Sam", "task"));

    for (const char *bad : {
             R"({"confidence": 0.9})",
             R"({"fire": null, "confidence": 0.9})",
             R"({"fire": true})",
             R"({"fire": "true", "confidence": 0.9})",
             R"({"fire": true, "confidence": "0.9"})",
             R"({"fire": true, "confidence": 0.9, "promise": 3})",
             R"({"fire": true, "confidence": 0.9, "due": {"time": "09:00"}})",
             R"({"fire": true, "confidence": 0.9, "due": "2026-01-02"})",
             R"([1])",
         })
        EXPECT_FALSE(decode(bad)) << bad;
}

TEST(CommitmentResult, EncodesPresentFieldsOnly)
{
    EXPECT_EQ(CommitmentResult(true, 0.5).toJson(),
              QJsonObject({{"fire", true}, {"confidence", 0.5}}));
    const CommitmentResult full(true, 0.95, "send it", "open the file",
                                CommitmentResult::DueWire("2026-03-04", "17:30"), "Ana", "send");
    EXPECT_EQ(full.toJson().value("due").toObject(),
              QJsonObject({{"date", "2026-03-04"}, {"time", "17:30"}}));
    EXPECT_EQ(CommitmentResult::DueWire("2026-03-04").toJson(),
              QJsonObject({{"date", "2026-03-04"}}));
    EXPECT_EQ(Support::Json::tryDecode<CommitmentResult>(full.toJson()), full);
}

TEST(CommitmentResult, DueDateCopiesTheWireTexts)
{
    EXPECT_EQ(CommitmentResult(true, 1.0).dueDate("Europe/London"), std::nullopt);
    const CommitmentResult dateOnly(true, 1.0, std::nullopt, std::nullopt,
                                    CommitmentResult::DueWire("2026-02-30"));
    EXPECT_EQ(dateOnly.dueDate("Australia/Sydney"),
              (Cards::DueDate{"2026-02-30", std::nullopt, "Australia/Sydney"}));
    const CommitmentResult withTime(true, 1.0, std::nullopt, std::nullopt,
                                    CommitmentResult::DueWire("2026-03-01", "9:5"));
    EXPECT_EQ(withTime.dueDate("Nowhere/Else"),
              (Cards::DueDate{"2026-03-01", "9:5", "Nowhere/Else"}));
}
