// Captures of reply surfaces over accessibility trees held in memory
// (Fixtures/*.json and trees built here), with a manual monotonic clock that
// each read can advance.
#include "Sources/Reply/ReplyAXCapture.h"

#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/FakeAccessibility.h"
#include "Tests/Support/Await.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Platform::FakeAccessibility;
using Reply::ReplyAXNode;
namespace Capture = Reply::ReplyAXCapture;

constexpr qint32 messagesPid = 4194440;
constexpr qint32 gmailPid = 4194441;
const QString chrome = QStringLiteral("com.google.Chrome");
const QDateTime capturedAt(QDate(2026, 12, 12), QTime(9, 30), Qt::UTC);

std::shared_ptr<FakeAccessibility> fixture(const char *name)
{
    return FakeAccessibility::fromFile(QStringLiteral(CRAYONED_TEST_DATA "/Fixtures/%1.json").arg(QLatin1String(name)));
}

std::shared_ptr<FakeAccessibility> desktop(qint32 pid, const QJsonObject &window, const QString &focused = {})
{
    return std::make_shared<FakeAccessibility>(QJsonObject{{"applications", QJsonArray{QJsonObject{
        {"pid", pid}, {"focusedWindow", window.value("id")}, {"focused", focused}, {"windows", QJsonArray{window}}}}}});
}

// A monotonic clock that moves only by the reads' cost.
struct ReadClock {
    std::atomic<qint64> micros{0};
    std::chrono::microseconds cost{0};
    Capture::Clock clock()
    {
        return [this] { return Capture::TimePoint(std::chrono::microseconds(micros.load())); };
    }
    void attach(FakeAccessibility &ax)
    {
        ax.setReadHook([this] { micros += cost.count(); });
    }
};

QStringList values(const ReplyAXNode &node)
{
    QStringList out;
    node.first([&](const ReplyAXNode &n) {
        if (n.value && !n.value->isEmpty())
            out << *n.value;
        return false;
    });
    return out;
}

Capture::BrowserCapture browse(FakeAccessibility &ax, ReadClock &time, qint32 pid = gmailPid)
{
    return Capture::captureBrowser(ax, pid, QStringLiteral("Google Chrome"), chrome, time.clock(), [] { return capturedAt; });
}

TEST(MessagesCapture, TranscriptComposerAndTitle)
{
    auto ax = fixture("messages");
    ReadClock time;
    const auto snapshot = Capture::captureMessages(*ax, messagesPid, QStringLiteral("Messages"), time.clock(), [] { return capturedAt; });
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->applicationID, QStringLiteral("com.apple.MobileSMS"));
    EXPECT_EQ(snapshot->windowToken, QStringLiteral("SceneWindow|Messages"));
    EXPECT_FALSE(snapshot->documentURL);
    EXPECT_EQ(snapshot->capturedAt, capturedAt);
    const ReplyAXNode &root = snapshot->root;
    EXPECT_EQ(root.role, QStringLiteral("AXWindow"));
    EXPECT_FALSE(root.identifier);
    ASSERT_EQ(root.children.size(), 3);
    EXPECT_EQ(root.children[0].identifier, QStringLiteral("TranscriptCollectionView"));
    EXPECT_EQ(root.children[1].identifier, QStringLiteral("messageBodyField"));
    EXPECT_EQ(root.children[1].placeholder, QStringLiteral("iMessage"));
    EXPECT_EQ(root.children[1].value, QString()); // empty stays empty
    EXPECT_TRUE(root.children[1].children.isEmpty());
    EXPECT_EQ(root.children[2].value, QStringLiteral("Sam Rivera"));
    // The row whose role can't be read is left out; rows keep three levels.
    const ReplyAXNode &transcript = root.children[0];
    ASSERT_EQ(transcript.children.size(), 3);
    EXPECT_EQ(values(transcript), (QStringList{"Today 9:41", "Are you free Thursday?"}));
    EXPECT_EQ(transcript.children[2].children[0].description, QStringLiteral("Your iMessage, I’ll check, 9:43 AM"));
}

TEST(MessagesCapture, KeepsTheLast32RowsInOrder)
{
    QJsonArray rows;
    for (int i = 1; i <= 40; ++i)
        rows.append(QJsonObject{{"AXRole", "AXGroup"}, {"children", QJsonArray{QJsonObject{{"AXRole", "AXStaticText"}, {"AXValue", QString::number(i)}}}}});
    QJsonObject window{{"id", "w"}, {"AXRole", "AXWindow"}, {"children", QJsonArray{
        QJsonObject{{"AXRole", "AXList"}, {"AXIdentifier", "TranscriptCollectionView"}, {"children", rows}},
        QJsonObject{{"AXRole", "AXTextArea"}, {"AXIdentifier", "messageBodyField"}},
        QJsonObject{{"AXRole", "AXStaticText"}, {"AXIdentifier", "ConversationTitle"}}}}};
    auto ax = desktop(messagesPid, window);
    ReadClock time;
    const auto snapshot = Capture::captureMessages(*ax, messagesPid, QStringLiteral("Messages"), time.clock(), [] { return capturedAt; });
    ASSERT_TRUE(snapshot);
    QStringList expected;
    for (int i = 9; i <= 40; ++i)
        expected << QString::number(i);
    EXPECT_EQ(values(snapshot->root.children[0]), expected);
}

TEST(MessagesCapture, NothingWithoutAnAnchorTrustOrTime)
{
    {
        SCOPED_TRACE("no conversation title");
        QJsonObject window{{"id", "w"}, {"AXRole", "AXWindow"}, {"children", QJsonArray{
            QJsonObject{{"AXRole", "AXList"}, {"AXIdentifier", "TranscriptCollectionView"}},
            QJsonObject{{"AXRole", "AXTextArea"}, {"AXIdentifier", "messageBodyField"}}}}};
        ReadClock time;
        EXPECT_FALSE(Capture::captureMessages(*desktop(messagesPid, window), messagesPid, {}, time.clock(), [] { return capturedAt; }));
    }
    {
        SCOPED_TRACE("not trusted");
        auto ax = fixture("messages");
        ax->setTrusted(false);
        ReadClock time;
        EXPECT_FALSE(Capture::captureMessages(*ax, messagesPid, {}, time.clock(), [] { return capturedAt; }));
    }
    {
        // Every anchor is found, but by then the 0.25 s have gone.
        SCOPED_TRACE("deadline passed after the anchor search");
        auto ax = fixture("messages");
        ReadClock time;
        time.cost = 9500us;
        time.attach(*ax);
        EXPECT_EQ(Capture::findAnchors(*ax, ax->element(ax->application(messagesPid), Platform::AX::focusedWindow),
                                       {time.clock(), Capture::TimePoint(250ms)}).size(), 4u);
        EXPECT_GE(time.micros.load(), 250'000);
        time.micros = 0;
        EXPECT_FALSE(Capture::captureMessages(*ax, messagesPid, {}, time.clock(), [] { return capturedAt; }));
    }
}

TEST(BrowserCapture, ProjectsThePaneAroundTheComposer)
{
    auto ax = fixture("gmail");
    ReadClock time;
    const auto result = browse(*ax, time);
    EXPECT_EQ(result.stage, QStringLiteral("browser-capture:ready"));
    ASSERT_TRUE(result.snapshot);
    const auto &snapshot = *result.snapshot;
    EXPECT_EQ(snapshot.documentURL, QStringLiteral("https://mail.google.com/mail/u/0/#inbox/FMfcgz"));
    EXPECT_EQ(snapshot.windowToken, QStringLiteral("Launch review - sam@example.com - Gmail"));
    EXPECT_EQ(snapshot.applicationID, chrome);
    EXPECT_EQ(snapshot.processID, gmailPid);
    EXPECT_EQ(snapshot.root.role, QStringLiteral("AXWebArea"));
    EXPECT_EQ(values(snapshot.root), (QStringList{"2", "Could we meet Thursday at 3:30?", "Thursday works."}));
    const ReplyAXNode *body = snapshot.root.first([](const ReplyAXNode &n) { return n.description == QStringLiteral("Message Body"); });
    ASSERT_TRUE(body);
    EXPECT_EQ(body->value, QString());
    // Chrome is visited but never descended into.
    const ReplyAXNode *scrollBar = snapshot.root.first([](const ReplyAXNode &n) { return n.role == QStringLiteral("AXScrollBar"); });
    ASSERT_TRUE(scrollBar);
    EXPECT_TRUE(scrollBar->children.isEmpty());
}

TEST(BrowserCapture, FocusedFieldFoundBelowTheWindowWhenTheAppNamesNone)
{
    auto ax = fixture("gmail");
    ax->setFocus(gmailPid, QString());
    ReadClock time;
    EXPECT_EQ(browse(*ax, time).stage, QStringLiteral("browser-capture:ready"));
}

TEST(BrowserCapture, FailureStages)
{
    struct Case {
        const char *name;
        std::function<void(FakeAccessibility &)> change;
        const char *stage;
    };
    const std::vector<Case> cases{
        {"untrusted", [](FakeAccessibility &ax) { ax.setTrusted(false); }, "ax-untrusted"},
        {"secure role", [](FakeAccessibility &ax) { ax.setAttribute("body", "AXRole", "AXSecureTextField"); }, "no-composer"},
        {"secure subrole", [](FakeAccessibility &ax) { ax.setAttribute("body", "AXSubrole", "AXSecureTextField"); }, "no-composer"},
        {"nothing focused", [](FakeAccessibility &ax) { ax.setFocus(gmailPid, QString()); ax.setAttribute("body", "AXRole", "AXStaticText"); }, "no-composer"},
        {"focused button", [](FakeAccessibility &ax) { ax.setAttribute("body", "AXRole", "AXButton"); }, "wrong-focus-role"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto ax = fixture("gmail");
        c.change(*ax);
        ReadClock time;
        const auto result = browse(*ax, time);
        EXPECT_EQ(result.stage, QStringLiteral("browser-capture:") + QLatin1String(c.stage));
        EXPECT_FALSE(result.snapshot);
    }
}

TEST(BrowserCapture, NoAddressRecordsNoDocumentURL)
{
    QJsonObject window{{"id", "w"}, {"AXRole", "AXWindow"}, {"children", QJsonArray{
        QJsonObject{{"id", "f"}, {"AXRole", "AXTextArea"}, {"AXFocused", true}}}}};
    auto ax = desktop(gmailPid, window, QStringLiteral("f"));
    ReadClock time;
    EXPECT_EQ(browse(*ax, time).stage, QStringLiteral("browser-capture:no-document-url"));
}

// 600 elements below the pane: the first 520 in depth-first order.
TEST(BrowserCapture, ProjectionKeepsTheFirst520ElementsDepthFirst)
{
    QJsonArray items;
    for (int i = 1; i <= 598; ++i)
        items.append(QJsonObject{{"AXRole", "AXStaticText"}, {"AXValue", QString::number(i)}});
    QJsonObject pane{{"AXRole", "AXGroup"}, {"children", QJsonArray{
        QJsonObject{{"AXRole", "AXList"}, {"children", items}},
        QJsonObject{{"id", "f"}, {"AXRole", "AXTextArea"}, {"AXFocused", true}}}}};
    QJsonObject window{{"id", "w"}, {"AXRole", "AXWindow"}, {"AXURL", "https://www.linkedin.com/messaging/thread/1/"},
                       {"children", QJsonArray{pane}}};
    auto ax = desktop(gmailPid, window, QStringLiteral("f"));
    ReadClock time;
    const auto result = browse(*ax, time);
    ASSERT_TRUE(result.snapshot);
    const QStringList texts = values(result.snapshot->root);
    // The pane and the list take two visits: texts 1 … 518, then nothing.
    ASSERT_EQ(texts.size(), 518);
    EXPECT_EQ(texts.last(), QStringLiteral("518"));
    EXPECT_EQ(result.snapshot->root.children.size(), 1); // the composer came too late
}

TEST(BrowserCapture, SlowPageTimesOut)
{
    auto ax = fixture("gmail");
    ReadClock time;
    time.cost = 40ms;
    time.attach(*ax);
    const auto result = browse(*ax, time);
    EXPECT_EQ(result.stage, QStringLiteral("browser-capture:projection-timeout"));
    EXPECT_FALSE(result.snapshot);
}

TEST(BrowserCapture, AddressNormalisation)
{
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> table{
        {QStringLiteral("  a.example/x "), QStringLiteral("https://a.example/x")},
        {QStringLiteral("HTTP://x"), QStringLiteral("https://HTTP://x")},
        {QStringLiteral("http://x.example/"), QStringLiteral("http://x.example/")},
        {QStringLiteral("https://x.example/%7e"), QStringLiteral("https://x.example/%7e")},
        {QStringLiteral("ftp://x"), QStringLiteral("https://ftp://x")},
        {QStringLiteral(" \n "), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[input, expected] : table)
        EXPECT_EQ(Capture::normalizeDocumentURL(input), expected) << input.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(BrowserCapture, PracticePagesGiveTheirFixedTrees)
{
    const auto practice = [](const QString &address) {
        QJsonObject window{{"id", "w"}, {"AXRole", "AXWindow"}, {"AXDocument", address}};
        auto ax = desktop(gmailPid, window);
        ReadClock time;
        return browse(*ax, time);
    };
    const QString base = QStringLiteral("http://127.0.0.1:8765/gmail?crayoned-launch-demo=1");
    const auto revised = practice(base + QStringLiteral("&sent=revised"));
    EXPECT_EQ(revised.stage, QStringLiteral("browser-capture:demo-ready"));
    ASSERT_TRUE(revised.snapshot);
    EXPECT_EQ(revised.snapshot->windowToken, QStringLiteral("explicit-launch-demo-gmail"));
    ASSERT_EQ(revised.snapshot->root.children.size(), 2);
    const ReplyAXNode &list = revised.snapshot->root.children[0];
    ASSERT_EQ(list.children.size(), 3);
    EXPECT_TRUE(list.children[2].children[1].value->contains(QStringLiteral("won’t promise")));
    EXPECT_EQ(revised.snapshot->root.children[1].value, QString());

    for (const QString &query : {QStringLiteral("&sent=Revised"), QStringLiteral("&sent="), QStringLiteral("&sent=other&sent=revised")}) {
        const auto two = practice(base + query);
        ASSERT_TRUE(two.snapshot) << query.toStdString();
        EXPECT_EQ(two.snapshot->root.children[0].children.size(), 2) << query.toStdString();
    }

    const auto linkedIn = practice(QStringLiteral("http://localhost:8765/linkedin?crayoned-launch-demo=1&sent=revised"));
    ASSERT_TRUE(linkedIn.snapshot);
    EXPECT_EQ(linkedIn.snapshot->windowToken, QStringLiteral("explicit-launch-demo-linkedIn"));
    EXPECT_EQ(linkedIn.snapshot->root.children[0].help, QStringLiteral("Open Elena Sorvik’s profile"));
    EXPECT_EQ(linkedIn.snapshot->root.children[1].children.size(), 2);
}

TEST(BrowserCapture, TheTaskRunsOnTheLayerAndRecordsItsLastStage)
{
    QTemporaryDir dir;
    Support::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    Capture::Environment environment;
    environment.defaults = &defaults;
    environment.now = [] { return capturedAt; };

    environment.accessibility = fixture("gmail");
    auto snapshot = TestSupport::await(Capture::browser(gmailPid, QStringLiteral("Google Chrome"), chrome, environment));
    EXPECT_TRUE(snapshot);
    EXPECT_EQ(defaults.stringValue(Capture::lastCaptureStageKey), QStringLiteral("browser-capture:ready"));

    auto untrusted = fixture("gmail");
    untrusted->setTrusted(false);
    environment.accessibility = untrusted;
    snapshot = TestSupport::await(Capture::browser(gmailPid, QStringLiteral("Google Chrome"), chrome, environment));
    EXPECT_FALSE(snapshot);
    EXPECT_EQ(defaults.stringValue(Capture::lastCaptureStageKey), QStringLiteral("browser-capture:ax-untrusted"));

    environment.accessibility = fixture("messages");
    EXPECT_TRUE(TestSupport::await(Capture::messages(messagesPid, QStringLiteral("Messages"), environment)));
}

} // namespace
