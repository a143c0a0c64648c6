// Insertion leases over accessibility trees held in memory: a context is
// captured and observed, a lease taken, the live tree edited, and the lease's
// current-check asked again.
#include "Sources/Reply/GmailReplyAdapter.h"
#include "Sources/Reply/LinkedInReplyAdapter.h"
#include "Sources/Reply/MessagesReplyAdapter.h"
#include "Sources/Reply/ReplyAXCapture.h"

#include "Platform/Fake/FakeAccessibility.h"
#include "Platform/Fake/FakeWorkspace.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using Platform::FakeAccessibility;
using namespace Reply;
namespace Capture = ReplyAXCapture;

constexpr qint32 pid = 4194450;
const QString chrome = QStringLiteral("com.google.Chrome");
const QDateTime capturedAt(QDate(2026, 12, 12), QTime(9, 30), Qt::UTC);

QJsonObject o(std::initializer_list<QPair<QString, QJsonValue>> fields) { return QJsonObject(fields); }

QJsonObject messagesWindow()
{
    return o({{"id", "w"}, {"AXRole", "AXWindow"}, {"AXTitle", "Messages"}, {"children", QJsonArray{
        o({{"AXRole", "AXTable"}, {"AXIdentifier", "ConversationList"}, {"children", QJsonArray{
            o({{"id", "sam"}, {"AXRole", "AXRow"}, {"AXSelected", true}}),
            o({{"id", "dana"}, {"AXRole", "AXRow"}, {"AXSelected", false}})}}}),
        o({{"AXRole", "AXStaticText"}, {"AXIdentifier", "ConversationTitle"}, {"AXDescription", "Sam Rivera"}}),
        o({{"AXRole", "AXList"}, {"AXIdentifier", "TranscriptCollectionView"}, {"children", QJsonArray{
            o({{"AXRole", "AXGroup"}, {"AXDescription", "Your iMessage, On my way, 9:05 PM"}}),
            o({{"AXRole", "AXGroup"}, {"AXDescription", "Sam Rivera, Are you free Thursday?, 9:42 AM"}}),
            o({{"id", "incoming"}, {"AXRole", "AXGroup"}})}}}),
        o({{"id", "composer"}, {"AXRole", "AXTextArea"}, {"AXIdentifier", "messageBodyField"}, {"AXValue", ""}})}}});
}

QJsonObject pageWindow(const QString &address, const QString &composerDescription, QJsonArray thread, QJsonArray header = {})
{
    QJsonArray pane = header;
    pane.append(o({{"AXRole", "AXList"}, {"children", thread}}));
    pane.append(o({{"id", "body"}, {"AXRole", "AXTextArea"}, {"AXDescription", composerDescription}, {"AXValue", ""}, {"AXFocused", true}}));
    pane.append(o({{"id", "search"}, {"AXRole", "AXTextField"}, {"AXDescription", "Search mail"}}));
    pane.append(o({{"id", "password"}, {"AXRole", "AXTextField"}, {"AXSubrole", "AXSecureTextField"}}));
    return o({{"id", "w"}, {"AXRole", "AXWindow"}, {"AXTitle", "Launch review - Gmail"}, {"AXDocument", address},
              {"children", QJsonArray{o({{"AXRole", "AXGroup"}, {"children", pane}})}}});
}

QJsonArray gmailThread()
{
    return QJsonArray{
        o({{"AXRole", "AXGroup"}, {"children", QJsonArray{o({{"AXRole", "AXButton"}, {"AXDescription", "to Sam"}}),
                                                          o({{"AXRole", "AXStaticText"}, {"AXValue", "Here is the plan."}})}}}),
        o({{"AXRole", "AXGroup"}, {"children", QJsonArray{o({{"AXRole", "AXButton"}, {"AXDescription", "to me"}}),
                                                          o({{"AXRole", "AXStaticText"}, {"AXValue", "Could we meet Thursday?"}})}}})};
}

QJsonArray linkedInThread()
{
    return QJsonArray{
        o({{"AXRole", "AXGroup"}, {"children", QJsonArray{o({{"AXRole", "AXStaticText"}, {"AXValue", "Quentin Harlow sent the following message at 1:00 PM"}}),
                                                          o({{"AXRole", "AXStaticText"}, {"AXValue", "Here is the plan."}})}}}),
        o({{"AXRole", "AXGroup"}, {"children", QJsonArray{o({{"AXRole", "AXStaticText"}, {"AXValue", "Elena Sorvik sent the following message at 1:05 PM"}}),
                                                          o({{"AXRole", "AXStaticText"}, {"AXValue", "Can we ship Friday?"}})}}})};
}

std::shared_ptr<FakeAccessibility> desktop(const QJsonObject &window, const QString &focused)
{
    return std::make_shared<FakeAccessibility>(QJsonObject{{"applications", QJsonArray{QJsonObject{
        {"pid", pid}, {"focusedWindow", "w"}, {"focused", focused}, {"windows", QJsonArray{window}}}}}});
}

Capture::Environment environmentFor(const std::shared_ptr<FakeAccessibility> &ax)
{
    Capture::Environment env;
    env.accessibility = ax;
    env.now = [] { return capturedAt; };
    env.language = [] { return std::optional<QString>(QStringLiteral("en-US")); };
    return env;
}

// The context the surface's adapter observes in the window as captured now.
std::optional<ReplyContext> observed(const std::shared_ptr<FakeAccessibility> &ax, const QString &kind)
{
    const auto clock = [] { return std::chrono::steady_clock::now(); };
    const auto now = [] { return capturedAt; };
    if (kind == QLatin1String("messages")) {
        const auto snapshot = Capture::captureMessages(*ax, pid, QStringLiteral("Messages"), clock, now);
        return snapshot ? MessagesReplyAdapter::observe(*snapshot, QStringLiteral("en")) : std::nullopt;
    }
    const auto snapshot = Capture::captureBrowser(*ax, pid, QStringLiteral("Google Chrome"), chrome, clock, now).snapshot;
    if (!snapshot)
        return std::nullopt;
    return kind == QLatin1String("gmail") ? GmailReplyAdapter::observe(*snapshot) : LinkedInReplyAdapter::observe(*snapshot);
}

std::optional<ReplyInsertionLease> lease(const std::shared_ptr<FakeAccessibility> &ax, const QString &kind, const ReplyContext &context)
{
    return kind == QLatin1String("messages") ? Capture::messagesLease(pid, context, context.owner, environmentFor(ax))
                                             : Capture::browserLease(pid, context, context.owner, environmentFor(ax));
}

std::optional<ReplyInsertionLease> take(const std::shared_ptr<FakeAccessibility> &ax, const QString &kind)
{
    const auto context = observed(ax, kind);
    EXPECT_TRUE(context);
    return context ? lease(ax, kind, *context) : std::nullopt;
}

const QString gmailAddress = QStringLiteral("https://mail.google.com/mail/u/0/#inbox/FMfcgz");
const QString linkedInAddress = QStringLiteral("https://www.linkedin.com/messaging/thread/2-abc/");
const QString practiceAddress = QStringLiteral("http://127.0.0.1:8765/gmail?crayoned-launch-demo=1");

enum class Expect { noLease, passes, fails };

struct Case {
    const char *name;
    const char *kind;
    std::function<std::shared_ptr<FakeAccessibility>()> make;
    std::function<void(FakeAccessibility &)> before; // edits before the lease is taken
    std::function<void(FakeAccessibility &)> after;  // edits between taking and using it
    Expect expect;
};

std::shared_ptr<FakeAccessibility> messages() { return desktop(messagesWindow(), QStringLiteral("composer")); }
std::shared_ptr<FakeAccessibility> gmail(const QString &address = gmailAddress, const QString &composer = QStringLiteral("Message Body"))
{
    return desktop(pageWindow(address, composer, gmailThread()), QStringLiteral("body"));
}
std::shared_ptr<FakeAccessibility> linkedIn(const QString &composer)
{
    const QJsonArray header{o({{"AXRole", "AXLink"}, {"AXHelp", "Open Elena Sorvik’s profile"}})};
    auto window = pageWindow(linkedInAddress, composer, linkedInThread(), header);
    return desktop(window, QStringLiteral("body"));
}
std::shared_ptr<FakeAccessibility> practice() { return desktop(pageWindow(practiceAddress, QStringLiteral("Message Body"), {}), QStringLiteral("body")); }
void nothing(FakeAccessibility &) {}

TEST(ReplyInsertionLease, TakenAndChecked)
{
    const std::vector<Case> cases{
        {"messages: the same conversation re-observed", "messages", messages, nothing, nothing, Expect::passes},
        {"messages: no selected row", "messages", messages, [](FakeAccessibility &ax) { ax.setAttribute("sam", "AXSelected", false); }, nothing, Expect::noLease},
        {"messages: another conversation selected", "messages", messages, nothing,
         [](FakeAccessibility &ax) { ax.setAttribute("sam", "AXSelected", false); ax.setAttribute("dana", "AXSelected", true); }, Expect::fails},
        {"messages: a new message", "messages", messages, nothing,
         [](FakeAccessibility &ax) { ax.setAttribute("incoming", "AXDescription", "Sam Rivera, Also Friday?, 9:50 AM"); }, Expect::fails},
        {"gmail: unchanged", "gmail", [] { return gmail(); }, nothing, nothing, Expect::passes},
        {"gmail: an upper-case host and %7e", "gmail", [] { return gmail(QStringLiteral("https://MAIL.google.com/mail/u/0/%7e#inbox/FMfcgz")); }, nothing, nothing, Expect::passes},
        {"gmail: a trailing slash", "gmail", [] { return gmail(); }, nothing,
         [](FakeAccessibility &ax) { ax.setAttribute("w", "AXDocument", gmailAddress + QLatin1Char('/')); }, Expect::fails},
        {"gmail: focus moved to another field", "gmail", [] { return gmail(); }, nothing,
         [](FakeAccessibility &ax) { ax.setFocus(pid, QStringLiteral("search")); }, Expect::fails},
        {"gmail: 'message body' in lower case", "gmail", [] { return gmail(gmailAddress, QStringLiteral("Message Body")); }, nothing,
         [](FakeAccessibility &ax) { ax.setAttribute("body", "AXDescription", "message body"); }, Expect::fails},
        {"gmail: a focused password field", "gmail", [] { return gmail(); },
         [](FakeAccessibility &ax) { ax.setFocus(pid, QStringLiteral("password")); }, nothing, Expect::noLease},
        {"linkedIn: 'WRITE A MESSAGE…'", "linkedIn", [] { return linkedIn(QStringLiteral("Write a message…")); }, nothing,
         [](FakeAccessibility &ax) { ax.setAttribute("body", "AXDescription", "WRITE A MESSAGE…"); }, Expect::passes},
        {"linkedIn: described Reply", "linkedIn", [] { return linkedIn(QStringLiteral("Write a message…")); }, nothing,
         [](FakeAccessibility &ax) { ax.setAttribute("body", "AXDescription", "Reply"); }, Expect::fails},
        {"local practice: any focus", "gmail", practice, nothing,
         [](FakeAccessibility &ax) { ax.setFocus(pid, QStringLiteral("search")); }, Expect::passes},
        {"local practice: a password field", "gmail", practice, nothing,
         [](FakeAccessibility &ax) { ax.setFocus(pid, QStringLiteral("password")); }, Expect::fails},
        {"local practice: another page", "gmail", practice, nothing,
         [](FakeAccessibility &ax) { ax.setAttribute("w", "AXDocument", practiceAddress + QStringLiteral("&x=1")); }, Expect::fails},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto ax = c.make();
        const QString kind = QString::fromLatin1(c.kind);
        const auto context = observed(ax, kind);
        ASSERT_TRUE(context);
        c.before(*ax);
        const auto taken = lease(ax, kind, *context);
        if (c.expect == Expect::noLease) {
            EXPECT_FALSE(taken);
            continue;
        }
        ASSERT_TRUE(taken);
        c.after(*ax);
        EXPECT_EQ(taken->target.additionalCurrentCheck(), c.expect == Expect::passes);
    }
}

TEST(ReplyInsertionLease, OwnerAdapterAndTarget)
{
    auto ax = gmail();
    const auto lease = take(ax, QStringLiteral("gmail"));
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->adapterID, QStringLiteral("gmail-chrome-v1"));
    EXPECT_EQ(lease->target.pid, pid);
    EXPECT_EQ(ax->idOf(lease->target.element), QStringLiteral("body"));

    auto messagesAx = messages();
    const auto messagesLease = take(messagesAx, QStringLiteral("messages"));
    ASSERT_TRUE(messagesLease);
    EXPECT_EQ(messagesLease->adapterID, QStringLiteral("messages-native-v1"));
    EXPECT_EQ(messagesAx->idOf(messagesLease->target.element), QStringLiteral("composer"));

    // Used through the insertion target: in front, trusted, the same focus.
    Platform::FakeWorkspace workspace;
    workspace.frontmost = Platform::RunningApplication{pid, chrome, QStringLiteral("Google Chrome"), {}, {}};
    Inserter::Environment env;
    env.workspace = &workspace;
    env.accessibility = ax;
    EXPECT_TRUE(lease->target.isCurrent(env));
    ax->setAttribute("w", "AXDocument", gmailAddress + QStringLiteral("?x"));
    EXPECT_FALSE(lease->target.isCurrent(env));
}

TEST(ReplyInsertionLease, ContextWithoutADeepLinkGetsNone)
{
    auto ax = gmail();
    ReplyContext context;
    context.source.adapterID = QStringLiteral("gmail-chrome-v1");
    EXPECT_FALSE(Capture::browserLease(pid, context, context.owner, environmentFor(ax)));
}

} // namespace
