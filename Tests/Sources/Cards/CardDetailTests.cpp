#include "Sources/Cards/CardDetail.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using Cards::Card;
using Cards::CardSource;
using Cards::CardSourceText;
using CardDetail::Excerpt;

namespace {

const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::utc());

CardSourceText text(std::optional<QString> snippet, std::optional<QString> thread = std::nullopt)
{
    return CardSourceText(QUuid::createUuid(), snippet, thread, now);
}

TEST(CardDetail, Excerpts)
{
    const QString sixLong = QStringList(6, QString(79, QLatin1Char('a'))).join(QLatin1Char('\n')); // 479 characters
    const QString sevenShort = QStringLiteral("1\n2\n3\n4\n5\n6\n7");
    QString spaced;
    while (spaced.size() < 600)
        spaced += QStringLiteral("word ");
    spaced = spaced.left(600);
    const QString solid(600, QLatin1Char('x'));

    EXPECT_EQ(CardDetail::excerptText(std::nullopt), std::nullopt);
    EXPECT_EQ(CardDetail::excerptText(text(QStringLiteral(" \n "), QString())), std::nullopt);
    EXPECT_EQ(CardDetail::excerptText(text(QStringLiteral("hi"), QStringLiteral("there"))),
              (Excerpt{"hi\n\nthere", "hi\n\nthere", false}));
    EXPECT_EQ(CardDetail::excerptText(text(std::nullopt, QStringLiteral("thread only"))),
              (Excerpt{"thread only", "thread only", false}));
    EXPECT_EQ(CardDetail::excerptText(text(sixLong)), (Excerpt{sixLong, sixLong, false}));
    EXPECT_EQ(CardDetail::excerptText(text(sevenShort)),
              (Excerpt{QStringLiteral("1\n2\n3\n4\n5\n6\u2026"), sevenShort, true}));
    // 600 characters on one line: cut at 480, back to the last space.
    const auto cut = CardDetail::excerptText(text(spaced));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->shown, spaced.left(479) + QStringLiteral("\u2026")); // "word " * 96 = 480, the space at 479
    EXPECT_EQ(CardDetail::excerptText(text(solid))->shown, solid.left(480) + QStringLiteral("\u2026"));
    // Carriage return and line feed end one line, and graphemes are counted whole.
    const QString crlf = QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng");
    EXPECT_FALSE(CardDetail::excerptText(text(crlf))->truncated);
    EXPECT_TRUE(CardDetail::excerptText(text(crlf + QStringLiteral("\n1\n2\n3\n4\n5\n6")))->truncated);
    const QString accents = QString(QStringLiteral("e\u0301")).repeated(481);
    EXPECT_EQ(CardDetail::excerptText(text(accents))->shown,
              QString(QStringLiteral("e\u0301")).repeated(480) + QStringLiteral("\u2026"));

    EXPECT_EQ(CardDetail::wordCountLine(QStringLiteral("one"), false, QStringLiteral("en_US")),
              QStringLiteral("1 words of captured context"));
    EXPECT_EQ(CardDetail::wordCountLine(QStringLiteral("a b\nc").repeated(500), true, QStringLiteral("en_US")),
              QStringLiteral("1,001 words of captured context \u00b7 fictional demo"));
}

TEST(CardDetail, SourceRowStatusAndSourceText)
{
    CardSource s;
    s.appName = QStringLiteral("Slack");
    struct Case {
        std::optional<QString> window;
        std::optional<QString> thread;
        std::optional<QString> line;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral(""), std::nullopt, std::nullopt},
        {QStringLiteral("Slack"), std::nullopt, std::nullopt},
        {QStringLiteral("#ops"), QStringLiteral("#ops"), std::nullopt},
        {QStringLiteral("#ops"), std::nullopt, QStringLiteral("#ops")},
    };
    for (const auto &c : cases) {
        s.windowTitle = c.window;
        s.threadHint = c.thread;
        EXPECT_EQ(CardDetail::windowTitleLine(s), c.line);
    }
    EXPECT_EQ(CardDetail::openButtonTitle(s), QStringLiteral("Open Slack"));
    EXPECT_EQ(CardDetail::openButtonToolTip(s), QStringLiteral("Switch to Slack"));
    s.deepLink = QUrl(QStringLiteral("https://x.test/a?b=1&c=<img>"));
    EXPECT_EQ(CardDetail::openButtonTitle(s), QStringLiteral("Open source"));
    EXPECT_EQ(CardDetail::openButtonToolTip(s), QStringLiteral("https://x.test/a?b=1&amp;c=%3Cimg%3E"));

    Card card;
    card.id = QUuid::createUuid();
    card.createdAt = now.addDays(-2);
    card.lastEventAt = now.addDays(-1);
    card.source = s;
    card.holdEventID = QStringLiteral("ev");
    EXPECT_EQ(CardDetail::statusLine(card, now, QStringLiteral("en_US")),
              QStringLiteral("Open \u00b7 captured 2 days ago \u00b7 from Slack \u00b7 held in your calendar"));
    card.status = Card::Status::closed;
    card.source.reset();
    card.holdEventID.reset();
    EXPECT_EQ(CardDetail::statusLine(card, now, QStringLiteral("en_US")),
              QStringLiteral("Closed yesterday \u00b7 captured 2 days ago"));

    const auto demo = [](const Card &) { return std::optional(text(QStringLiteral("demo"))); };
    const auto noFile = [](const QUuid &) { return std::optional<CardSourceText>(); };
    EXPECT_EQ(CardDetail::sourceText(card, true, demo, noFile)->snippet(), QStringLiteral("demo"));
    EXPECT_EQ(CardDetail::sourceText(card, false, demo, noFile), std::nullopt);
}

TEST(CardDetail, NextActionCommitAndSuggestedTag)
{
    Card card;
    struct Case {
        std::optional<QString> stored;
        QString draft;
        std::optional<std::optional<QString>> call;
    } cases[] = {
        {std::nullopt, QStringLiteral("  \n"), std::nullopt},
        {QStringLiteral("ping"), QStringLiteral(" \t"), std::optional<QString>()},
        {QStringLiteral("ping"), QStringLiteral(" ping\n"), std::nullopt},
        {QStringLiteral("ping"), QStringLiteral(" pong "), std::optional<QString>(QStringLiteral("pong"))},
        {std::nullopt, QStringLiteral("new"), std::optional<QString>(QStringLiteral("new"))},
    };
    for (const auto &c : cases) {
        card.nextAction = c.stored;
        EXPECT_EQ(CardDetail::commitNextAction(card, c.draft), c.call) << c.draft.toStdString();
    }

    card.nextAction = QStringLiteral("draft it");
    EXPECT_FALSE(CardDetail::showsSuggestedTag(card, card.nextAction, *card.nextAction)) << "not detected";
    card.detection = Cards::CardEvent::Detection{};
    EXPECT_TRUE(CardDetail::showsSuggestedTag(card, card.nextAction, QStringLiteral("draft it")));
    EXPECT_FALSE(CardDetail::showsSuggestedTag(card, card.nextAction, QStringLiteral("draft it!")));
    EXPECT_FALSE(CardDetail::showsSuggestedTag(card, QStringLiteral("older"), QStringLiteral("draft it")));
}

TEST(CardDetail, HoldFailureShowsOnlyOnTheNamedCardWhileThereIsOne)
{
    const QUuid card = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    const QString error = QStringLiteral("Couldn't save the calendar hold.");
    struct Case {
        std::optional<QString> lastError;
        std::optional<QUuid> errorCardID;
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {error, card, error},
        {error, other, std::nullopt},
        {error, std::nullopt, std::nullopt},
        {std::nullopt, card, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CardDetail::holdFailure(c.lastError, c.errorCardID, card), c.shown);
}

TEST(CardDetail, HandoffToasts)
{
    namespace H = Cards::CardHandoff;
    struct Case {
        H::Target target;
        bool success;
        bool copiedInstead;
        QString toast;
    };
    const Case cases[] = {
        {H::copyMarkdown(), true, false, QStringLiteral("Copied")},
        {H::chatgptWeb(), true, false, QStringLiteral("Opened ChatGPT")},
        {H::chatgptWeb(), true, true, QStringLiteral("Copied \u2014 paste into ChatGPT")},
        {H::claudeCLI(), true, false, QStringLiteral("Running in a terminal")},
        {H::claudeCLI(), false, false, QStringLiteral("Couldn't hand off to ") + H::claudeCLI().title},
        {H::chatgptWeb(), false, true, QStringLiteral("Couldn't hand off to ChatGPT")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CardDetail::handoffToast(c.target, c.success, c.copiedInstead), c.toast) << c.target.id.toStdString();
}

TEST(CardDetail, FirstCardNoteAndItsMailLink)
{
    EXPECT_TRUE(CardDetail::showsFirstCardNote(1, false));
    EXPECT_FALSE(CardDetail::showsFirstCardNote(0, false));
    EXPECT_FALSE(CardDetail::showsFirstCardNote(2, false));
    EXPECT_FALSE(CardDetail::showsFirstCardNote(1, true));
    const auto url = CardDetail::feedbackMailURL();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:support@crayoned.app?subject=Crayoned%20%E2%80%94%20my%20first%20card"));
    EXPECT_EQ(CardDetail::feedbackMailURL(QString()), std::nullopt);
}

} // namespace
