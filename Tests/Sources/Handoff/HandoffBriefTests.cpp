#include "Sources/Handoff/HandoffBrief.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using Cards::Card;
using Cards::CardSource;
using Cards::CardSourceText;

namespace {

const Support::Calendar utc(QStringLiteral("UTC"));
const QDateTime at = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

Card card(const QString &promise, std::optional<CardSource> source = std::nullopt)
{
    Card c;
    c.id = QUuid::createUuid();
    c.createdAt = at;
    c.lastEventAt = at;
    c.promise = promise;
    c.source = std::move(source);
    return c;
}

CardSource source(const QString &app, std::optional<QString> bundle, std::optional<QString> hint)
{
    CardSource s;
    s.appName = app;
    s.bundleID = std::move(bundle);
    s.threadHint = std::move(hint);
    s.capturedAt = at;
    return s;
}

QString render(const Card &c, const std::optional<CardSourceText> &text, const HandoffBrief::Related &related = {})
{
    return HandoffBrief::render(c, text, related, utc, QStringLiteral("en_US"));
}

} // namespace

TEST(HandoffBrief, CoverageSaysWhetherAnExcerptTravelsAndAlwaysStatesTheBound)
{
    const Card c = card(QStringLiteral("Send the deck"));
    const QString bound = QStringLiteral(
        "\nThis is a bounded capture, not a complete conversation history or a verified relationship profile.\n");
    const QString none = QStringLiteral("## Context coverage\nNo source excerpt is available on this computer.") + bound;
    EXPECT_TRUE(render(c, std::nullopt).endsWith(none));
    EXPECT_TRUE(render(c, CardSourceText(c.id, QString(), QString(), at)).endsWith(none));
    const QString withText = render(c, CardSourceText(c.id, QStringLiteral("see you Friday"), std::nullopt, at));
    EXPECT_TRUE(withText.endsWith(QStringLiteral("## Context coverage\nIncludes the locally captured excerpt below the "
                                                 "Source heading.") + bound));
    EXPECT_TRUE(withText.startsWith(QStringLiteral("# Handoff brief\n\nHelp me close the commitment below.")));
    EXPECT_FALSE(withText.contains(QStringLiteral("## Other captured commitments")));
}

TEST(HandoffBrief, KeepsTheFirstSixRelatedCardsWithoutTheirDictation)
{
    Card main = card(QStringLiteral("Main promise"));
    main.dictation = QStringLiteral("the main dictation");
    HandoffBrief::Related related;
    for (int i = 1; i <= 9; ++i) {
        Card r = card(QStringLiteral("Related %1").arg(i));
        r.dictation = QStringLiteral("related dictation %1").arg(i);
        related.append({r, std::nullopt});
    }
    const QString brief = render(main, std::nullopt, related);
    EXPECT_TRUE(brief.contains(QStringLiteral("the main dictation")));
    EXPECT_FALSE(brief.contains(QStringLiteral("related dictation")));
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(brief.contains(QStringLiteral("Related %1\n").arg(i)), i <= 6) << i;
    EXPECT_LT(brief.indexOf(QStringLiteral("Related 1\n")), brief.indexOf(QStringLiteral("Related 6\n")));
    EXPECT_TRUE(brief.contains(QStringLiteral("## Other captured commitments in this thread\n\nMatched by source app")));
    EXPECT_TRUE(brief.endsWith(QStringLiteral("\n\n")));
}

TEST(HandoffBrief, SameThreadRule)
{
    const auto slack = [](std::optional<QString> hint) {
        return source(QStringLiteral("Slack"), QStringLiteral("com.tinyspeck.slackmacgap"), std::move(hint));
    };
    struct Case {
        const char *name;
        std::optional<CardSource> a;
        std::optional<CardSource> b;
        bool expected;
    } cases[] = {
        {"same app and hint", slack(QStringLiteral("#launch")), slack(QStringLiteral("#launch")), true},
        {"hints differ only by outer blanks", slack(QStringLiteral(" #launch\n")), slack(QStringLiteral("#launch  ")), true},
        {"hints differ in case", slack(QStringLiteral("#launch")), slack(QStringLiteral("#Launch")), false},
        {"hint is the app name", slack(QStringLiteral("Slack")), slack(QStringLiteral("Slack")), false},
        {"blank hint", slack(QStringLiteral("  ")), slack(QStringLiteral("  ")), false},
        {"other app", slack(QStringLiteral("#launch")),
         source(QStringLiteral("Slack"), QStringLiteral("com.other"), QStringLiteral("#launch")), false},
        {"no bundle id", source(QStringLiteral("Slack"), std::nullopt, QStringLiteral("#launch")),
         source(QStringLiteral("Slack"), std::nullopt, QStringLiteral("#launch")), false},
        {"candidate without source", slack(QStringLiteral("#launch")), std::nullopt, false},
    };
    for (const Case &c : cases) {
        const Card a = card(QStringLiteral("a"), c.a);
        const Card b = card(QStringLiteral("b"), c.b);
        EXPECT_EQ(HandoffBrief::sameThread(a, b), c.expected) << c.name;
    }
    const Card a = card(QStringLiteral("a"), slack(QStringLiteral("#launch")));
    EXPECT_FALSE(HandoffBrief::sameThread(a, a)) << "a card is never in its own thread";
    // Not symmetric: only the handed-over card's hint must be more than its app's name.
    const Card named = card(QStringLiteral("n"), source(QStringLiteral("#launch"), QStringLiteral("com.tinyspeck.slackmacgap"),
                                                       QStringLiteral("#launch")));
    EXPECT_TRUE(HandoffBrief::sameThread(a, named));
    EXPECT_FALSE(HandoffBrief::sameThread(named, a));
}
