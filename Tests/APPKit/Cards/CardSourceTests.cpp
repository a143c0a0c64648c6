#include "APPKit/Cards/CardSource.h"
#include "APPKit/Cards/CardSourceText.h"
#include "APPKit/Support/JsonDecode.h"
#include "APPKit/Support/Text.h"

#include "CardFixtures.h"

#include <gtest/gtest.h>

using namespace CardFixtures;
using Cards::CardSource;
using Cards::CardSourceText;

namespace {

CardSource source(const QString &appName, std::optional<QString> windowTitle, std::optional<QString> threadHint)
{
    return CardSource{appName, std::nullopt, std::nullopt, windowTitle, threadHint, std::nullopt, std::nullopt,
                      utc(2025, 3, 14, 8), false};
}

} // namespace

TEST(CardSource, DisplayLinePrefersThreadHintThenADistinctWindowTitle)
{
    struct Case {
        std::optional<QString> windowTitle;
        std::optional<QString> threadHint;
        const char *expected;
    };
    const Case cases[] = {
        {"Inbox", "Dana", "Mail — Dana"},
        {"Mail", "Dana", "Mail — Dana"},
        {"Inbox", "", "Mail — Inbox"},
        {"Inbox", std::nullopt, "Mail — Inbox"},
        {"Mail", std::nullopt, "Mail"},
        {"", "", "Mail"},
        {std::nullopt, std::nullopt, "Mail"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(source("Mail", c.windowTitle, c.threadHint).displayLine(), QString::fromUtf8(c.expected))
            << c.expected;
}

TEST(CardSource, JsonLeavesAbsentFieldsOutAndReadsTolerantly)
{
    const CardSource full{"Messages", "com.apple.MobileSMS", "imessage", "Dana", "Dana", "chat-1",
                          QUrl("imessage://"), utc(2025, 3, 14, 8, 0, 0), true};
    EXPECT_EQ(full.toJson(), object(R"({"appName":"Messages","bundleID":"com.apple.MobileSMS",
        "providerIconName":"imessage","windowTitle":"Dana","threadHint":"Dana","conversationID":"chat-1",
        "deepLink":"imessage://","capturedAt":"2025-03-14T08:00:00Z","hasText":true})"));
    EXPECT_EQ(Support::Json::tryDecode<CardSource>(full.toJson()), full);

    const CardSource minimal = source("Notes", std::nullopt, std::nullopt);
    EXPECT_EQ(minimal.toJson(), object(R"({"appName":"Notes","capturedAt":"2025-03-14T08:00:00Z","hasText":false})"));

    struct Case {
        const char *json;
        bool reads;
    };
    const Case cases[] = {
        {R"({"appName":"A","capturedAt":"2025-03-14T08:00:00Z","hasText":false,"bundleID":null,"extra":1})", true},
        {R"({"appName":"A","capturedAt":"2025-03-14T08:00:00Z"})", false},
        {R"({"capturedAt":"2025-03-14T08:00:00Z","hasText":false})", false},
        {R"({"appName":"A","hasText":false})", false},
        {R"({"appName":"A","capturedAt":"2025-03-14T08:00:00Z","hasText":"yes"})", false},
        {R"({"appName":"A","capturedAt":"2025-03-14T08:00:00Z","hasText":true,"windowTitle":3})", false},
        {R"({"appName":"A","capturedAt":"2025-03-14T08:00:00Z","hasText":true,"deepLink":"http://[::1"})", false},
        {R"({"appName":"A","capturedAt":"2025-03-14T08:00:00Z","hasText":true,"deepLink":""})", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Support::Json::tryDecode<CardSource>(object(c.json)).has_value(), c.reads) << c.json;
}

TEST(CardSource, EqualityAndHashAgreeOverEveryField)
{
    const CardSource a = source("Caf\u00e9", "Inbox", std::nullopt);
    CardSource b = source("Cafe\u0301", "Inbox", std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.windowTitle.reset();
    EXPECT_NE(a, b);
    b = a;
    b.hasText = true;
    EXPECT_NE(a, b);
    b = a;
    b.deepLink = QUrl("https://example.com/a");
    EXPECT_NE(a, b);
}

TEST(CardSourceText, TruncateKeepsTheTailFromItsFirstWholeWord)
{
    struct Case {
        QString text;
        qsizetype cap;
        QString expected;
    };
    const Case cases[] = {
        {"  alpha beta gamma ", 10, "\u2026gamma"},
        {"\n\t word \r\n", 8000, "word"},
        {" \n\t\u2003 ", 8000, ""},
        {"abcdefghij", 4, "\u2026ghij"},
        {"abcdefghij", 10, "abcdefghij"},
        {"one two three", 9, "\u2026three"},      // the tail " two three" is cut at its first blank
        {"xx abc\n\ndef", 8, "\u2026\ndef"},       // only blanks and tabs go after the cut
        {"xx abc \t def", 9, "\u2026def"},
        {"xxxx ab\u00a0cd", 5, "\u2026cd"},        // no-break space is white space too
        {"xxxxxe\u0301e\u0301 e\u0301e\u0301", 4, "\u2026e\u0301e\u0301"}, // clusters are never split
        {"12\U0001F44D\U0001F3FD 4", 3, "\u20264"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CardSourceText::truncate(c.text, c.cap), c.expected) << c.text.toStdString();

    const QString longWord = QString(40000, u'w');
    EXPECT_EQ(Support::Text::graphemeCount(CardSourceText::truncate(longWord, 32000)), 32001);
    const QString words = QStringLiteral("word ").repeated(2000) + QStringLiteral("end");
    EXPECT_LE(Support::Text::graphemeCount(CardSourceText::truncate(words, 8000)), 8000);
}

TEST(CardSourceText, ConstructorCapsBothTextsAndJsonKeepsThemAsStored)
{
    const QString longSnippet = QStringLiteral("ab ").repeated(3000); // 9000 characters
    const CardSourceText text(uuid("c1"), longSnippet, std::nullopt, utc(2025, 3, 14, 8));
    ASSERT_TRUE(text.snippet());
    EXPECT_EQ(*text.snippet(), CardSourceText::truncate(longSnippet, CardSourceText::snippetCap));
    EXPECT_FALSE(text.thread());
    EXPECT_FALSE(text.isEmpty());

    const CardSourceText blank(uuid("c1"), "  \n ", std::nullopt, utc(2025, 3, 14, 8));
    EXPECT_EQ(blank.snippet(), QString(""));
    EXPECT_TRUE(blank.isEmpty());
    EXPECT_TRUE(CardSourceText(uuid("c1"), std::nullopt, std::nullopt, utc(2025, 3, 14, 8)).isEmpty());
    EXPECT_FALSE(CardSourceText(uuid("c1"), "", "thread", utc(2025, 3, 14, 8)).isEmpty());

    QJsonObject stored = object(R"({"cardID":"00000000-0000-4000-8000-0000000000c1","capturedAt":"2025-03-14T08:00:00Z"})");
    stored.insert("snippet", longSnippet);
    const auto read = Support::Json::tryDecode<CardSourceText>(stored);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->snippet(), longSnippet);
    EXPECT_EQ(read->cardID(), uuid("c1"));
    EXPECT_FALSE(read->thread());

    const QJsonObject written = read->toJson();
    EXPECT_EQ(written.value("cardID"), "00000000-0000-4000-8000-0000000000C1");
    EXPECT_FALSE(written.contains("thread"));
    EXPECT_EQ(Support::Json::tryDecode<CardSourceText>(written), read);

    EXPECT_FALSE(Support::Json::tryDecode<CardSourceText>(object(R"({"capturedAt":"2025-03-14T08:00:00Z"})")));
    EXPECT_FALSE(Support::Json::tryDecode<CardSourceText>(
        object(R"({"cardID":"00000000-0000-4000-8000-0000000000c1","capturedAt":"2025-03-14T08:00:00Z","thread":[]})")));
}

TEST(CardSourceText, AValueReadsBackEqualOnlyWithWholeSecondTimes)
{
    const CardSourceText whole(uuid("d"), "snippet", "thread", utc(2025, 3, 14, 8, 0, 5));
    EXPECT_EQ(Support::Json::tryDecode<CardSourceText>(whole.toJson()), whole);
    const CardSourceText fractional(uuid("d"), "snippet", "thread", utc(2025, 3, 14, 8, 0, 5).addMSecs(1));
    EXPECT_EQ(Support::Json::tryDecode<CardSourceText>(fractional.toJson()), whole);
}
