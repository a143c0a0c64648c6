#include "APPKit/Cards/CardFixtures.h"
#include "APPKit/Cards/CardMarkdown.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace CardFixtures;
using Cards::Card;
using Cards::CardSourceText;
using Cards::CardMarkdown::Options;

namespace {

const Options brief{true, true, Support::Calendar(QStringLiteral("Europe/Berlin")), QStringLiteral("en_US")};
const Options holdNotes{false, false, Support::Calendar(QStringLiteral("Europe/Berlin")), QStringLiteral("en_US")};

Card fixtureCard()
{
    Card card;
    card.id = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    card.createdAt = utc(2025, 3, 10, 8, 5);
    card.promise = QStringLiteral("I'll send through the updated deck\nby Wednesday arvo");
    card.dictation = QStringLiteral("Morning \u2014 yep all good.\n\nI'll send through the updated deck by Wednesday arvo.\n");
    Cards::CardSource source;
    source.appName = QStringLiteral("Messages");
    source.bundleID = QStringLiteral("com.apple.MobileSMS");
    source.threadHint = QStringLiteral("Zofia Vartan");
    source.deepLink = QUrl(QStringLiteral("imessage://"));
    source.capturedAt = utc(2025, 3, 10, 8, 4);
    source.hasText = true;
    card.source = source;
    card.nextAction = QStringLiteral("Export the deck to PDF");
    // Due in New York: the document shows the due date in its own zone.
    card.due = Cards::DueDate{QStringLiteral("2025-03-12"), QStringLiteral("16:00"), QStringLiteral("America/New_York")};
    card.lastEventAt = card.createdAt;
    return card;
}

const CardSourceText fixtureText(QUuid(), QStringLiteral("Zofia: keen to see where the deck landed\n\nno rush"),
                                 QStringLiteral("Zofia: hey \u2014 are we still on for Thursday?"), utc(2025, 3, 10, 8, 4));

QByteArray golden(const char *name)
{
    QFile file(QStringLiteral(CRAYONED_TEST_DATA "/golden/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing golden file");
}

} // namespace

TEST(CardMarkdown, MatchesTheGoldenDocuments)
{
    EXPECT_EQ(Cards::CardMarkdown::render(fixtureCard(), fixtureText, brief).toUtf8(), golden("brief.md"));
    EXPECT_EQ(Cards::CardMarkdown::render(fixtureCard(), fixtureText, holdNotes).toUtf8(), golden("hold-notes.md"));
}

TEST(CardMarkdown, SourceSectionFollowsWhatIsKnownAndIncluded)
{
    const QString note = QStringLiteral("_Text captured on the computer that made this card; not included here._");
    const CardSourceText emptyText(QUuid(), QString(), std::nullopt, utc(2025, 3, 10));
    const CardSourceText threadOnly(QUuid(), std::nullopt, QStringLiteral("a\nb"), utc(2025, 3, 10));
    Card withoutText = fixtureCard();
    withoutText.source->hasText = false;
    Card withoutSource = fixtureCard();
    withoutSource.source.reset();

    struct Case {
        const char *name;
        Card card;
        std::optional<CardSourceText> text;
        bool hasSourceSection;
        bool hasNote;
        const char *contains;
    };
    const Case cases[] = {
        {"no source: no section, whatever text is passed", withoutSource, fixtureText, false, false, nullptr},
        {"text kept elsewhere and not passed", fixtureCard(), std::nullopt, true, true, nullptr},
        {"text passed and included", fixtureCard(), fixtureText, true, false, "\n> Zofia: keen"},
        {"empty text counts as not included", fixtureCard(), emptyText, true, true, nullptr},
        {"thread only", fixtureCard(), threadOnly, true, false, "Open: imessage://\n\nThread:\n> a\n> b\n"},
        {"nothing captured", withoutText, std::nullopt, true, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString document = Cards::CardMarkdown::render(c.card, c.text, brief);
        EXPECT_EQ(document.contains(QStringLiteral("## Source")), c.hasSourceSection);
        EXPECT_EQ(document.contains(note), c.hasNote);
        EXPECT_FALSE(c.hasNote && document.contains(QStringLiteral("keen")));
        if (c.contains) {
            EXPECT_TRUE(document.contains(QString::fromUtf8(c.contains))) << document.toStdString();
        }
    }
}

TEST(CardMarkdown, SparseCardsKeepTheirShape)
{
    Card card = fixtureCard();
    card.source.reset();
    card.dictation.reset();
    card.nextAction = QString();
    card.promise = QString();
    card.status = Card::Status::closed;
    struct Case {
        std::optional<Cards::DueDate> due;
        const char *dueLine;
    };
    const Case cases[] = {
        {Cards::DueDate{QStringLiteral("next Friday"), QStringLiteral("16:00"), QStringLiteral("Europe/Berlin")},
         "- Due: next Friday 16:00\n"},
        {Cards::DueDate{QStringLiteral("next Friday"), std::nullopt, QStringLiteral("Europe/Berlin")},
         "- Due: next Friday\n"},
        {std::nullopt, nullptr},
    };
    for (const Case &c : cases) {
        card.due = c.due;
        const QString document = Cards::CardMarkdown::render(card, std::nullopt, brief);
        EXPECT_TRUE(document.startsWith(QStringLiteral("# Promise\n> \n\n- Status: closed\n")));
        EXPECT_EQ(document.contains(QStringLiteral("- Due: ")), c.dueLine != nullptr);
        if (c.dueLine) {
            EXPECT_TRUE(document.contains(QString::fromUtf8(c.dueLine)));
        }
        EXPECT_FALSE(document.contains(QStringLiteral("Next action")));
        EXPECT_TRUE(document.endsWith(QStringLiteral("AM\n\n## Crayoned\ncrayoned://card/e621e1f8-c36c-495a-93fc-0c247a3e6e5f\n")))
            << document.toStdString();
    }
}
