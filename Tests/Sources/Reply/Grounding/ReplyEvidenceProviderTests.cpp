#include "Sources/Reply/ReplyEvidenceProvider.h"

#include "Sources/Services/CardSourceTextStore.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace Reply;
using Cards::Card;

namespace {

const QString messages = QStringLiteral("com.apple.MobileSMS");
const QString chrome = QStringLiteral("com.google.Chrome");

Card card(const QString &promise, const std::optional<QString> &bundleID, const std::optional<QString> &conversation,
          Card::Status status = Card::Status::open)
{
    Card c;
    c.id = QUuid::createUuid();
    c.createdAt = QDateTime(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC);
    c.promise = promise;
    c.status = status;
    Cards::CardSource source;
    source.appName = QStringLiteral("App");
    source.bundleID = bundleID;
    source.conversationID = conversation;
    c.source = source;
    return c;
}

ReplyContext visible(const QString &application, const QList<std::pair<ReplySpeaker, QString>> &turns = {})
{
    ReplyContext context;
    context.owner = ReplyOwner{application, QStringLiteral("w"), QStringLiteral("conv-1"), QStringLiteral("c")};
    context.source = ReplySource{QStringLiteral("Messages"), application, QStringLiteral("messages-native-v1"),
                                 std::nullopt, std::nullopt};
    for (const auto &[speaker, text] : turns)
        context.turns.append(ReplyTurn{QUuid::createUuid(), speaker, text});
    return context;
}

void saveReceipt(const Card &c, const std::optional<QString> &snippet, const std::optional<QString> &thread)
{
    CardSourceTextStore::save(Cards::CardSourceText(c.id, snippet, thread, c.createdAt));
}

QStringList promises(const ReplyContext &context)
{
    QStringList out;
    for (const ReplyEvidence &item : context.evidence)
        out << item.summary;
    return out;
}

} // namespace

TEST(ReplyEvidenceProvider, CardsOfTheVisibleConversation)
{
    const QList<Card> cards = {
        card("closed", chrome, "conv-1", Card::Status::closed),
        card("first", chrome, "conv-1"),
        card("other case", "com.google.chrome", "conv-1"),
        card("other conversation", chrome, "conv-2"),
        card("no conversation", chrome, std::nullopt),
        card("second", chrome, "conv-1"),
    };
    ReplyContext context = visible(chrome);
    context.source.appName = QStringLiteral("Gmail");
    const ReplyEvidence earlier{"gmail-history-1", ReplyFactKind::project, "x", chrome, "conv-1", "", {},
                                ReplyEvidenceState::current};
    context.evidence = {earlier};

    const ReplyContext enriched = ReplyEvidenceProvider::enrich(context, cards);
    EXPECT_EQ(promises(enriched), (QStringList{"x", "first", "second"}));
    const ReplyEvidence &item = enriched.evidence[1];
    EXPECT_EQ(item.id, cards[1].id.toString(QUuid::WithoutBraces).toLower());
    EXPECT_EQ(item.kind, ReplyFactKind::commitment);
    EXPECT_EQ(item.sourceLabel, QStringLiteral("Confirmed sent message in Gmail"));
    EXPECT_EQ(item.observedAt, cards[1].createdAt);
    EXPECT_EQ(item.state, ReplyEvidenceState::open);
    EXPECT_TRUE(item.isEligible(context.owner));

    EXPECT_EQ(ReplyEvidenceProvider::enrich(visible(chrome), QList<Card>{}), visible(chrome));
}

TEST(ReplyEvidenceProvider, MessagesReceiptsMatchTheUsersVisibleMessages)
{
    const QString sent = QStringLiteral("I'll send the signed lease tonight");
    const Card snippet = card("snippet", messages, std::nullopt);
    saveReceipt(snippet, QStringLiteral("Me: I’LL SEND the signed   lease, tonight!! ok?"), std::nullopt);
    const Card threadOnly = card("thread only", messages, std::nullopt);
    saveReceipt(threadOnly, std::nullopt, QStringLiteral("...earlier... i'll send the signed lease tonight"));
    const Card unrelated = card("unrelated", messages, std::nullopt);
    saveReceipt(unrelated, QStringLiteral("Something else entirely, nothing alike"), std::nullopt);
    const Card missing = card("no receipt", messages, std::nullopt);
    const Card damaged = card("damaged", messages, std::nullopt);
    {
        QDir().mkpath(CardSourceTextStore::directory());
        QFile file(CardSourceTextStore::filePath(damaged.id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"snippet\": \"I'll send the signed lease tonight\"");
    }
    const QList<Card> cards = {snippet, threadOnly, unrelated, missing, damaged};

    const ReplyContext matched =
        ReplyEvidenceProvider::enrich(visible(messages, {{ReplySpeaker::user, sent}}), cards);
    EXPECT_EQ(promises(matched), (QStringList{"snippet", "thread only"}));
    EXPECT_EQ(matched.evidence[0].sourceLabel,
              QStringLiteral("Local sent-message receipt matched to the visible thread"));

    const struct {
        const char *name;
        ReplyContext context;
    } none[] = {
        {"the other person's message", visible(messages, {{ReplySpeaker::counterpart, sent}})},
        {"three words", visible(messages, {{ReplySpeaker::user, "send signed leasetonight"}})},
        {"under 18 characters", visible(messages, {{ReplySpeaker::user, "I'll send lease t"}})},
        {"another application", visible(chrome, {{ReplySpeaker::user, sent}})},
    };
    for (const auto &c : none) {
        QList<Card> these = cards;
        for (Card &x : these)
            x.source->bundleID = c.context.owner.applicationID;
        EXPECT_TRUE(ReplyEvidenceProvider::enrich(c.context, these).evidence.isEmpty()) << c.name;
    }

    // 100,000-character texts are compared without trouble.
    const QString huge = QStringLiteral("word ").repeated(20000);
    const Card big = card("big", messages, std::nullopt);
    saveReceipt(big, huge + sent, huge);
    EXPECT_EQ(promises(ReplyEvidenceProvider::enrich(visible(messages, {{ReplySpeaker::user, sent}}), {big})),
              QStringList{"big"});
    EXPECT_TRUE(
        ReplyEvidenceProvider::enrich(visible(messages, {{ReplySpeaker::user, huge + sent}}), {big}).evidence.isEmpty());
}
