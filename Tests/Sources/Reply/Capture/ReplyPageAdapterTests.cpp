// The Gmail and LinkedIn page adapters over projected trees built here and
// over the practice trees of the capture.
#include "Sources/Reply/BrowserReplyAdapterSupport.h"
#include "Sources/Reply/GmailReplyAdapter.h"
#include "Sources/Reply/LinkedInReplyAdapter.h"
#include "Sources/Reply/ReplyAXCapture.h"
#include "Sources/Reply/ReplyOpaqueID.h"

#include <gtest/gtest.h>

namespace {

using namespace Reply;
using Speaker = ReplySpeaker;

const QString chrome = QStringLiteral("com.google.Chrome");
const QDateTime capturedAt(QDate(2026, 12, 12), QTime(9, 30), Qt::UTC);

ReplyAXNode n(const QString &role, QList<ReplyAXNode> children = {})
{
    ReplyAXNode node;
    node.role = role;
    node.children = std::move(children);
    return node;
}
ReplyAXNode text(const QString &value)
{
    ReplyAXNode node = n(QStringLiteral("AXStaticText"));
    node.value = value;
    return node;
}
ReplyAXNode described(const QString &role, const QString &description, std::optional<QString> value = std::nullopt)
{
    ReplyAXNode node = n(role);
    node.description = description;
    node.value = std::move(value);
    return node;
}

ReplySurfaceSnapshot page(const QString &url, ReplyAXNode root, const QString &token = QStringLiteral("Launch - Gmail"))
{
    return ReplySurfaceSnapshot{chrome, QStringLiteral("Google Chrome"), 4242, token, url, std::move(root), capturedAt};
}

QList<std::pair<Speaker, QString>> turnsOf(const std::optional<ReplyContext> &context)
{
    QList<std::pair<Speaker, QString>> out;
    if (context)
        for (const ReplyTurn &turn : context->turns)
            out.append({turn.speaker, turn.text});
    return out;
}

// Gmail ---------------------------------------------------------------------

const QString gmailURL = QStringLiteral("https://mail.google.com/mail/u/0/#inbox/thread-id");

ReplyAXNode gmailItem(const QString &recipients, QList<ReplyAXNode> texts)
{
    texts.prepend(described(QStringLiteral("AXButton"), recipients));
    return n(QStringLiteral("AXGroup"), texts);
}

ReplyAXNode gmailPage(QList<ReplyAXNode> items, std::optional<QString> draft = QString(),
                      const QString &composer = QStringLiteral("Message Body"))
{
    return n(QStringLiteral("AXWebArea"), {n(QStringLiteral("AXList"), {text(QStringLiteral("Inbox"))}),
                                          n(QStringLiteral("AXList"), items),
                                          described(QStringLiteral("AXTextArea"), composer, draft)});
}

const ReplyAXNode question = gmailItem(QStringLiteral("to me"), {text(QStringLiteral("10:42 AM (2 hours ago)")),
                                                                text(QStringLiteral("sam@gmail.com")),
                                                                text(QStringLiteral("Could we meet on Thursday?")),
                                                                text(QStringLiteral("Show trimmed content"))});
const ReplyAXNode answer = gmailItem(QStringLiteral("to Sam, Dana"), {text(QStringLiteral("Thursday works for me."))});

TEST(GmailReplyAdapter, ThreadSpeakersSubjectAndOwner)
{
    ReplyAXNode heading = n(QStringLiteral("AXHeading"));
    heading.value = QStringLiteral("2");
    heading.title = QStringLiteral("\u00A0Launch review ");
    ReplyAXNode root = gmailPage({question, answer, question});
    root.children.prepend(heading);
    const auto context = GmailReplyAdapter::observe(page(gmailURL, root));
    ASSERT_TRUE(context);
    EXPECT_EQ(turnsOf(context), (QList<std::pair<Speaker, QString>>{{Speaker::counterpart, "Could we meet on Thursday?"},
                                                                    {Speaker::user, "Thursday works for me."},
                                                                    {Speaker::counterpart, "Could we meet on Thursday?"}}));
    EXPECT_NE(context->turns[0].id, context->turns[2].id);
    EXPECT_EQ(context->owner.applicationID, chrome);
    EXPECT_EQ(context->owner.windowID, ReplyOpaqueID::make(chrome, QStringLiteral("4242"), QStringLiteral("Launch - Gmail")));
    const QString conversation = ReplyOpaqueID::make(QStringLiteral("gmail"), chrome, QStringLiteral("thread-id"), QStringLiteral("Launch review"));
    EXPECT_EQ(context->owner.conversationID, conversation);
    EXPECT_EQ(context->owner.composerID, ReplyOpaqueID::make(conversation, QStringLiteral("gmail-message-body")));
    EXPECT_EQ(context->source.appName, QStringLiteral("Gmail"));
    EXPECT_EQ(context->source.adapterID, QStringLiteral("gmail-chrome-v1"));
    EXPECT_EQ(context->source.iconName, QStringLiteral("gmail"));
    EXPECT_EQ(context->source.deepLink, QUrl(gmailURL));
    EXPECT_EQ(context->composerDraft, QString());
    EXPECT_EQ(context->capturedAt, capturedAt);
    EXPECT_TRUE(GmailReplyAdapter::parse(page(gmailURL, root)));
}

TEST(GmailReplyAdapter, PagesThatGiveNoContext)
{
    const std::vector<std::pair<const char *, ReplySurfaceSnapshot>> cases{
        {"only the other side", page(gmailURL, gmailPage({question, question}))},
        {"lower-case composer", page(gmailURL, gmailPage({question, answer}, QString(), QStringLiteral("message body")))},
        {"no subject", page(gmailURL, gmailPage({question, answer}), QStringLiteral(" - Gmail"))},
        {"another site", page(QStringLiteral("https://example.com/mail/#inbox/x"), gmailPage({question, answer}))},
        {"'to mentors' is no recipients line", page(gmailURL, gmailPage({question, gmailItem(QStringLiteral("to mentors"), {text(QStringLiteral("Long enough body text"))})}))},
    };
    for (const auto &[name, snapshot] : cases)
        EXPECT_FALSE(GmailReplyAdapter::observe(snapshot)) << name;
}

TEST(GmailReplyAdapter, SubjectFromTheWindowTitleUnlessALevelTwoHeading)
{
    ReplyAXNode level3 = n(QStringLiteral("AXHeading"));
    level3.value = QStringLiteral("3");
    level3.title = QStringLiteral("Not the subject");
    ReplyAXNode root = gmailPage({question, answer});
    root.children.prepend(level3);
    const auto context = GmailReplyAdapter::observe(page(gmailURL, root, QStringLiteral("Lunch plans - work - Gmail")));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->owner.conversationID,
              ReplyOpaqueID::make(QStringLiteral("gmail"), chrome, QStringLiteral("thread-id"), QStringLiteral("Lunch plans - work")));
}

TEST(GmailReplyAdapter, BodyIsTheLongestKeptTextOfAtLeastEightCharacters)
{
    const auto bodyOf = [](QList<ReplyAXNode> texts) {
        const auto context = GmailReplyAdapter::observe(page(gmailURL, gmailPage({question, gmailItem(QStringLiteral("to Sam"), texts)})));
        return context && context->turns.size() == 2 ? std::optional(context->turns[1].text) : std::nullopt;
    };
    EXPECT_EQ(bodyOf({text(QStringLiteral("Thanks!"))}), std::nullopt);
    EXPECT_EQ(bodyOf({text(QStringLiteral("Thanks!!"))}), QStringLiteral("Thanks!!"));
    EXPECT_EQ(bodyOf({text(QStringLiteral("first piece")), text(QStringLiteral("other piece"))}), QStringLiteral("first piece"));
    EXPECT_EQ(bodyOf({text(QStringLiteral("Not starred and long")), text(QStringLiteral("Type of response: quick")), text(QStringLiteral("ok fine."))}),
              QStringLiteral("ok fine."));
}

TEST(GmailReplyAdapter, KeepsTheLast24TurnsAndJudgesBothSidesAfterTheCut)
{
    QList<ReplyAXNode> items{answer};
    for (int i = 0; i < 39; ++i)
        items.append(question);
    EXPECT_FALSE(GmailReplyAdapter::observe(page(gmailURL, gmailPage(items))));
    items.append(answer);
    const auto context = GmailReplyAdapter::observe(page(gmailURL, gmailPage(items)));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->turns.size(), 24);
}

TEST(GmailReplyAdapter, ParseWantsNoDraftAndTheOtherSideLast)
{
    EXPECT_TRUE(GmailReplyAdapter::parse(page(gmailURL, gmailPage({answer, question}))));
    EXPECT_FALSE(GmailReplyAdapter::parse(page(gmailURL, gmailPage({answer, question}, QStringLiteral("Sure")))));
    EXPECT_TRUE(GmailReplyAdapter::parse(page(gmailURL, gmailPage({answer, question}, std::nullopt))));
    EXPECT_FALSE(GmailReplyAdapter::parse(page(gmailURL, gmailPage({question, answer}))));
}

TEST(GmailReplyAdapter, ConversationKeysAndAdapterIDs)
{
    EXPECT_EQ(GmailReplyAdapter::canonicalConversationKey(QUrl(gmailURL)), QStringLiteral("thread-id"));
    EXPECT_EQ(GmailReplyAdapter::canonicalConversationKey(QUrl(QStringLiteral("https://mail.google.com/mail/u/0/"))),
              QStringLiteral("https://mail.google.com/mail/u/0/"));
    EXPECT_EQ(GmailReplyAdapter::canonicalConversationKey(QUrl(QStringLiteral("http://127.0.0.1:8765/demo?crayoned-launch-demo=1&surface=gmail"))),
              QStringLiteral("/demo?surface=gmail"));
    EXPECT_EQ(GmailReplyAdapter::adapterID(QStringLiteral("com.apple.Safari")), QStringLiteral("gmail-safari-v1"));
    EXPECT_EQ(GmailReplyAdapter::adapterID(chrome), QStringLiteral("gmail-chrome-v1"));
    EXPECT_EQ(GmailReplyAdapter::adapterID(QStringLiteral("org.mozilla.firefox")), QStringLiteral("gmail-chrome-v1"));
}

TEST(GmailReplyAdapter, PracticePage)
{
    const auto snapshot = ReplyAXCapture::explicitDemoSnapshot(QStringLiteral("http://127.0.0.1:8765/gmail?crayoned-launch-demo=1"),
                                                               chrome, QStringLiteral("Google Chrome"), 1, capturedAt);
    ASSERT_TRUE(snapshot);
    const auto context = GmailReplyAdapter::parse(*snapshot);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->turns.size(), 2);
    EXPECT_EQ(context->turns.last().speaker, Speaker::counterpart);
}

// LinkedIn ------------------------------------------------------------------

const QString linkedInURL = QStringLiteral("https://www.linkedin.com/messaging/thread/2-abc/");

ReplyAXNode profileLink(const QString &name)
{
    ReplyAXNode link = n(QStringLiteral("AXLink"));
    link.help = QStringLiteral("Open %1’s profile").arg(name);
    return link;
}

ReplyAXNode group(const QString &senderLine, QList<ReplyAXNode> lines)
{
    lines.prepend(text(senderLine));
    return n(QStringLiteral("AXGroup"), lines);
}

ReplyAXNode linkedInPage(QList<ReplyAXNode> groups, QList<ReplyAXNode> header = {profileLink(QStringLiteral("Elena Sorvik"))},
                         const QString &composer = QStringLiteral("Write a message…"), std::optional<QString> draft = QString())
{
    QList<ReplyAXNode> children = header;
    children.append(n(QStringLiteral("AXList"), groups));
    children.append(described(QStringLiteral("AXTextArea"), composer, draft));
    return n(QStringLiteral("AXGroup"), children);
}

const ReplyAXNode mine = group(QStringLiteral("SEP 3 Quentin Harlow sent the following message at 1:00 PM"),
                               {text(QStringLiteral("• 1:00 PM")), text(QStringLiteral("Here is the plan.")),
                                text(QStringLiteral("See https://example.com/plan"))});
const ReplyAXNode theirs = group(QStringLiteral("SEP 3 Elena Sorvik sent the following message at 1:05 PM"),
                                 {n(QStringLiteral("AXLink"), {}), text(QStringLiteral("View Elena’s profile")),
                                  text(QStringLiteral("(1:05 PM)")), text(QStringLiteral("Looks good.")),
                                  text(QStringLiteral("Can we ship Friday?")), text(QStringLiteral("x"))});

TEST(LinkedInReplyAdapter, GroupsOfTheProfileNameAreTheOtherSide)
{
    const auto context = LinkedInReplyAdapter::observe(page(linkedInURL, linkedInPage({mine, theirs})));
    ASSERT_TRUE(context);
    EXPECT_EQ(turnsOf(context), (QList<std::pair<Speaker, QString>>{{Speaker::user, "Here is the plan."},
                                                                    {Speaker::counterpart, "Looks good.\nCan we ship Friday?"}}));
    const QString conversation = ReplyOpaqueID::make(QStringLiteral("linkedin"), chrome, QStringLiteral("/messaging/thread/2-abc/"),
                                                     QStringLiteral("Elena Sorvik"));
    EXPECT_EQ(context->owner.conversationID, conversation);
    EXPECT_EQ(context->owner.composerID, ReplyOpaqueID::make(conversation, QStringLiteral("linkedin-message-composer")));
    EXPECT_EQ(context->source.adapterID, QStringLiteral("linkedin-chrome-v1"));
    EXPECT_EQ(context->source.appName, QStringLiteral("LinkedIn"));
    EXPECT_EQ(context->source.iconName, QStringLiteral("linkedin"));
    EXPECT_TRUE(LinkedInReplyAdapter::parse(page(linkedInURL, linkedInPage({mine, theirs}))));
    EXPECT_FALSE(LinkedInReplyAdapter::parse(page(linkedInURL, linkedInPage({theirs, mine}))));
    EXPECT_FALSE(LinkedInReplyAdapter::parse(page(linkedInURL, linkedInPage({mine, theirs}, {profileLink(QStringLiteral("Elena Sorvik"))},
                                                                            QStringLiteral("Write a message…"), QStringLiteral("draft")))));
}

TEST(LinkedInReplyAdapter, SenderLines)
{
    const std::vector<std::pair<QString, std::optional<QString>>> table{
        {QStringLiteral("SEP 3 Quentin Harlow sent the following message at 1:00 PM"), QStringLiteral("Quentin Harlow")},
        {QStringLiteral("Sep 3 Quentin Harlow sent the following message at 1:00 PM"), QStringLiteral("Sep 3 Quentin Harlow")},
        {QStringLiteral(" sent the following message at 1:00 PM"), std::nullopt},
        {QStringLiteral("JAN 5 sent the following message"), QStringLiteral("JAN 5")},
        {QStringLiteral("Quentin Harlow Sent The Following Message"), std::nullopt},
    };
    for (const auto &[line, sender] : table) {
        const auto found = LinkedInReplyAdapter::metadata(group(line, {}));
        EXPECT_EQ(found ? std::optional(found->sender) : std::nullopt, sender) << line.toStdString();
    }
}

TEST(LinkedInReplyAdapter, PagesThatGiveNoContext)
{
    const std::vector<std::pair<const char *, ReplySurfaceSnapshot>> cases{
        {"one group", page(linkedInURL, linkedInPage({theirs}))},
        {"no profile link", page(linkedInURL, linkedInPage({mine, theirs}, {}))},
        {"profile of someone who sent nothing", page(linkedInURL, linkedInPage({mine, theirs}, {profileLink(QStringLiteral("Dana"))}))},
        {"only the other side", page(linkedInURL, linkedInPage({theirs, theirs}))},
        {"composer described Reply", page(linkedInURL, linkedInPage({mine, theirs}, {profileLink(QStringLiteral("Elena Sorvik"))}, QStringLiteral("Reply")))},
        {"a Gmail address", page(gmailURL, linkedInPage({mine, theirs}))},
    };
    for (const auto &[name, snapshot] : cases)
        EXPECT_FALSE(LinkedInReplyAdapter::observe(snapshot)) << name;
}

TEST(LinkedInReplyAdapter, PracticePageAndAdapterIDs)
{
    const auto snapshot = ReplyAXCapture::explicitDemoSnapshot(QStringLiteral("http://localhost:8765/linkedin?crayoned-launch-demo=1"),
                                                               chrome, QStringLiteral("Google Chrome"), 1, capturedAt);
    ASSERT_TRUE(snapshot);
    const auto context = LinkedInReplyAdapter::parse(*snapshot);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->turns.size(), 2);
    EXPECT_EQ(context->turns.first().speaker, Speaker::user);
    EXPECT_EQ(LinkedInReplyAdapter::adapterID(QStringLiteral("com.apple.Safari")), QStringLiteral("linkedin-safari-v1"));
    EXPECT_EQ(LinkedInReplyAdapter::adapterID(chrome), QStringLiteral("linkedin-chrome-v1"));
}

TEST(BrowserReplyAdapterSupport, LeafTextsAreNormalisedChildlessTextsAndLinks)
{
    ReplyAXNode link = n(QStringLiteral("AXLink"));
    link.title = QStringLiteral("\u202Fsee more\u00A0");
    ReplyAXNode parentText = text(QStringLiteral("has children"));
    parentText.children = {text(QStringLiteral("child"))};
    const ReplyAXNode root = n(QStringLiteral("AXGroup"), {text(QStringLiteral(" one ")), link, parentText, text(QStringLiteral("  ")),
                                                          described(QStringLiteral("AXButton"), QStringLiteral("button"))});
    EXPECT_EQ(BrowserReplyAdapterSupport::leafTexts(root), (QStringList{"one", "see more", "child"}));
    EXPECT_EQ(BrowserReplyAdapterSupport::allNodes(root).size(), 7);
}

} // namespace
