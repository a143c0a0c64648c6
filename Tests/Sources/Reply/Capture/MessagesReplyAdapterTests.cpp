// The Messages adapter over projected Messages windows built here, and the
// sent-message and lease matching rules.
#include "Sources/Reply/MessagesReplyAdapter.h"
#include "Sources/Reply/ReplyOpaqueID.h"

#include <gtest/gtest.h>

namespace {

using namespace Reply;
using Speaker = ReplySpeaker;
namespace Adapter = MessagesReplyAdapter;

const QDateTime capturedAt(QDate(2026, 12, 12), QTime(9, 30), Qt::UTC);
const std::optional<QString> english = QStringLiteral("en-GB");

ReplyAXNode node(const QString &role, std::optional<QString> identifier = std::nullopt)
{
    ReplyAXNode n;
    n.role = role;
    n.identifier = std::move(identifier);
    return n;
}

ReplyAXNode row(const QString &description, std::optional<QString> balloon = std::nullopt)
{
    ReplyAXNode r = node(QStringLiteral("AXGroup"));
    r.description = description;
    if (balloon) {
        ReplyAXNode text = node(QStringLiteral("AXTextArea"), QStringLiteral("CKBalloonTextView"));
        text.value = balloon;
        r.children = {node(QStringLiteral("AXGroup")), text};
    }
    return r;
}

struct Window {
    QList<ReplyAXNode> rows;
    std::optional<QString> label = QStringLiteral("Smith, Jane");
    QString composerRole = QStringLiteral("AXTextArea");
    std::optional<QString> draft = QString();
    bool hasTitle = true;
    QString applicationID = QStringLiteral("com.apple.MobileSMS");

    ReplySurfaceSnapshot snapshot() const
    {
        ReplyAXNode transcript = node(QStringLiteral("AXList"), QStringLiteral("TranscriptCollectionView"));
        transcript.children = rows;
        ReplyAXNode composer = node(composerRole, QStringLiteral("messageBodyField"));
        composer.value = draft;
        composer.help = QStringLiteral("Smith, Jane");
        ReplyAXNode title = node(QStringLiteral("AXStaticText"), QStringLiteral("ConversationTitle"));
        title.description = label;
        ReplyAXNode root = node(QStringLiteral("AXWindow"));
        root.children = {transcript, composer};
        if (hasTitle)
            root.children.append(title);
        return ReplySurfaceSnapshot{applicationID, QStringLiteral("Messages"), 77, QStringLiteral("w|Smith, Jane"), std::nullopt, root, capturedAt};
    }
};

const ReplyAXNode hello = row(QStringLiteral("Smith, Jane, Hello there, 10:42 AM"));
const ReplyAXNode onMyWay = row(QStringLiteral("Your iMessage, On my way, 9:05 pm"));

QList<std::pair<Speaker, QString>> turnsOf(const std::optional<ReplyContext> &context)
{
    QList<std::pair<Speaker, QString>> out;
    if (context)
        for (const ReplyTurn &turn : context->turns)
            out.append({turn.speaker, turn.text});
    return out;
}

TEST(MessagesReplyAdapter, RowsBecomeTurns)
{
    const Window window{{onMyWay,
                         hello,
                         row(QStringLiteral("Smith, Jane, Photo, 10:43 AM"), QStringLiteral("Includes picture")),
                         row(QStringLiteral("Smith, Jane, ignored, 10:44 AM"), QStringLiteral("  See you at noon \n")),
                         row(QStringLiteral("Your iMessage, no time stamp")),
                         row(QStringLiteral("Someone else, Hi, 10:45 AM"), QStringLiteral("Hi")),
                         row(QString())}};
    const auto context = Adapter::observe(window.snapshot(), english);
    ASSERT_TRUE(context);
    EXPECT_EQ(turnsOf(context), (QList<std::pair<Speaker, QString>>{{Speaker::user, "On my way"},
                                                                    {Speaker::counterpart, "Hello there"},
                                                                    {Speaker::counterpart, "See you at noon"}}));
    const QString conversation = ReplyOpaqueID::make(QStringLiteral("com.apple.MobileSMS"), QStringLiteral("Smith, Jane"));
    EXPECT_EQ(context->owner.conversationID, conversation);
    EXPECT_EQ(context->owner.windowID, ReplyOpaqueID::make(QStringLiteral("com.apple.MobileSMS"), QStringLiteral("77"), QStringLiteral("w|Smith, Jane")));
    EXPECT_EQ(context->owner.composerID, ReplyOpaqueID::make(conversation, QStringLiteral("messageBodyField")));
    EXPECT_EQ(context->source.adapterID, QStringLiteral("messages-native-v1"));
    EXPECT_EQ(context->source.iconName, QStringLiteral("messages"));
    EXPECT_EQ(context->source.deepLink, QUrl(QStringLiteral("imessage://")));
    EXPECT_EQ(context->composerDraft, QString());
    EXPECT_TRUE(Adapter::parse(window.snapshot(), english));
}

TEST(MessagesReplyAdapter, WindowsThatGiveNoContext)
{
    Window base{{onMyWay, hello}};
    struct Case {
        const char *name;
        Window window;
        std::optional<QString> language = QStringLiteral("en");
    };
    std::vector<Case> cases{
        {"no language", base, std::nullopt},
        {"French", base, QStringLiteral("fr")},
        {"Swiss German", base, QStringLiteral("de-CH")},
    };
    Window other = base;
    other.applicationID = QStringLiteral("com.google.Chrome");
    cases.push_back({"another application", other});
    Window group = base;
    group.composerRole = QStringLiteral("AXGroup");
    cases.push_back({"composer is a group", group});
    Window untitled = base;
    untitled.hasTitle = false;
    cases.push_back({"no title element, though the composer has help", untitled});
    Window blank = base;
    blank.label = QStringLiteral("  ");
    cases.push_back({"blank label", blank});
    cases.push_back({"only the other side", Window{{hello, hello}}});
    for (const Case &c : cases) {
        EXPECT_FALSE(Adapter::observe(c.window.snapshot(), c.language)) << c.name;
        EXPECT_FALSE(Adapter::parse(c.window.snapshot(), c.language)) << c.name;
    }
    EXPECT_TRUE(Adapter::observe(base.snapshot(), QStringLiteral("en-US")));
}

TEST(MessagesReplyAdapter, KeepsTheLast24TurnsAndNeedsTheUserAmongThem)
{
    Window window;
    window.rows.append(onMyWay);
    for (int i = 0; i < 29; ++i)
        window.rows.append(hello);
    EXPECT_FALSE(Adapter::observe(window.snapshot(), english));
    window.rows.append(onMyWay);
    const auto context = Adapter::observe(window.snapshot(), english);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->turns.size(), 24);
}

TEST(MessagesReplyAdapter, ParseWantsNoDraftAndTheOtherSideLast)
{
    Window window{{onMyWay, hello}};
    EXPECT_TRUE(Adapter::parse(window.snapshot(), english));
    window.draft = QStringLiteral("ok");
    EXPECT_FALSE(Adapter::parse(window.snapshot(), english));
    window.draft = std::nullopt;
    EXPECT_TRUE(Adapter::parse(window.snapshot(), english));
    window.rows = {hello, onMyWay};
    EXPECT_FALSE(Adapter::parse(window.snapshot(), english));
}

ReplyTurn t(Speaker speaker, const QString &text)
{
    return ReplyTurn{QUuid::createUuid(), speaker, text};
}

TEST(MessagesReplyAdapter, ConfirmedOutgoing)
{
    const ReplyTurn a = t(Speaker::counterpart, QStringLiteral("A")), b = t(Speaker::user, QStringLiteral("B")),
                    c = t(Speaker::user, QStringLiteral("C")), x = t(Speaker::counterpart, QStringLiteral("X"));
    const ReplyTurn sent = t(Speaker::user, QStringLiteral("Sure, 3pm works "));
    const ReplyTurn d = t(Speaker::user, QStringLiteral(" D "));
    struct Case {
        const char *name;
        QList<ReplyTurn> baseline, observed;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"appended", {a, b}, {a, b, sent}, QStringLiteral("Sure, 3pm works")},
        {"scrolled by one", {a, b, c}, {b, c, d}, QStringLiteral("D")},
        {"grown", {a, b, c}, {a, b, c, x, d}, QStringLiteral("D")},
        {"nothing new", {a, b}, {a, b}, std::nullopt},
        {"other side last", {a, b}, {a, b, x}, std::nullopt},
        {"empty baseline", {}, {a, d}, std::nullopt},
        {"single observed turn", {a}, {d}, std::nullopt},
        {"texts differ by a trailing space", {a, b}, {t(Speaker::counterpart, QStringLiteral("A ")), t(Speaker::user, QStringLiteral("B ")), d}, std::nullopt},
    };
    for (const Case &c_ : cases)
        EXPECT_EQ(Adapter::confirmedOutgoing(c_.baseline, c_.observed), c_.expected) << c_.name;
}

TEST(MessagesReplyAdapter, LeaseMatching)
{
    const auto expected = *Adapter::observe(Window{{onMyWay, hello}}.snapshot(), english);
    auto same = *Adapter::observe(Window{{onMyWay, hello}}.snapshot(), english);
    EXPECT_NE(expected.turns[0].id, same.turns[0].id);
    same.owner.windowID = QStringLiteral("acceptance-preflight");
    same.owner.composerID = QStringLiteral("other");
    EXPECT_TRUE(Adapter::leaseMatches(expected, same));

    auto other = same;
    other.owner.conversationID = QStringLiteral("different");
    EXPECT_FALSE(Adapter::leaseMatches(expected, other));
    EXPECT_FALSE(Adapter::leaseMatches(expected, *Adapter::observe(Window{{onMyWay, hello, hello}}.snapshot(), english)));
    EXPECT_FALSE(Adapter::leaseMatches(expected, *Adapter::observe(Window{{onMyWay, row(QStringLiteral("Smith, Jane, Hello there!, 10:42 AM"))}}.snapshot(), english)));
}

TEST(MessagesReplyAdapter, TextFromRowDescriptions)
{
    const std::vector<std::tuple<QString, QString, std::optional<QString>>> table{
        {QStringLiteral("Smith, Jane, Hello there, 10:42 AM"), QStringLiteral("Smith, Jane,"), QStringLiteral("Hello there")},
        {QStringLiteral("Your iMessage, On my way,\u202F9:05\u00A0pm"), QStringLiteral("Your iMessage,"), QStringLiteral("On my way")},
        {QStringLiteral("Your iMessage, On my way"), QStringLiteral("Your iMessage,"), std::nullopt},
        {QStringLiteral("Your iMessage, , 9:05 PM"), QStringLiteral("Your iMessage,"), QString()},
    };
    for (const auto &[description, prefix, expected] : table)
        EXPECT_EQ(Adapter::textFromOwnedRowDescription(description, prefix), expected) << description.toStdString();
}

} // namespace
