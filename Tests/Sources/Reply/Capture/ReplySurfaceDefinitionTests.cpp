// The surface table: its five rows, the switches read at every call, and
// one browser capture serving both page adapters.
#include "Sources/Reply/ReplySurfaceDefinition.h"

#include "Platform/Fake/FakeAccessibility.h"
#include "Tests/Support/Await.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Reply;
using Gate = ReplyFeatureGate::Gate;

constexpr qint32 pid = 4194460;

TEST(ReplySurfaceDefinition, StandardTableRows)
{
    bool messages = true, gmail = true, linkedIn = true, native = false;
    const auto table = ReplySurfaceDefinition::standardTable({[&] { return messages; }, [&] { return gmail; }, [&] { return linkedIn; }},
                                                             [&] { return native; });
    struct Row {
        const char *adapterID;
        Gate gate;
        const char *applicationID;
        const char *captureKey;
    };
    const std::vector<Row> rows{
        {"messages-native-v1", Gate::messages, "com.apple.MobileSMS", "messages-native-ax"},
        {"gmail-chrome-v1", Gate::gmailChrome, "com.google.Chrome", "browser-ax-com.google.Chrome"},
        {"gmail-safari-v1", Gate::gmailSafari, "com.apple.Safari", "browser-ax-com.apple.Safari"},
        {"linkedin-chrome-v1", Gate::linkedinChrome, "com.google.Chrome", "browser-ax-com.google.Chrome"},
        {"linkedin-safari-v1", Gate::linkedinSafari, "com.apple.Safari", "browser-ax-com.apple.Safari"},
    };
    ASSERT_EQ(table.size(), qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].adapterID);
        EXPECT_EQ(table[i].adapterID, QLatin1String(rows[i].adapterID));
        EXPECT_EQ(table[i].gate, rows[i].gate);
        EXPECT_EQ(table[i].applicationIDs, QSet<QString>{QLatin1String(rows[i].applicationID)});
        EXPECT_EQ(table[i].captureKey, QLatin1String(rows[i].captureKey));
    }

    // Messages needs native Messages replies, which this system lacks.
    EXPECT_FALSE(table[0].isUserEnabled());
    native = true;
    EXPECT_TRUE(table[0].isUserEnabled());
    // Switches are read afresh at every call.
    gmail = false;
    EXPECT_FALSE(table[1].isUserEnabled());
    EXPECT_FALSE(table[2].isUserEnabled());
    EXPECT_TRUE(table[3].isUserEnabled());
    EXPECT_TRUE(table[4].isUserEnabled());
}

// A LinkedIn page in Chrome: one capture; the Gmail surface (tried first)
// rejects it, the LinkedIn surface reads the same snapshot and leases its
// composer.
TEST(ReplySurfaceDefinition, OneCaptureServesBothPageAdapters)
{
    const auto o = [](std::initializer_list<QPair<QString, QJsonValue>> fields) { return QJsonObject(fields); };
    const QJsonArray thread{
        o({{"AXRole", "AXGroup"}, {"children", QJsonArray{o({{"AXRole", "AXStaticText"}, {"AXValue", "Quentin Harlow sent the following message at 1:00 PM"}}),
                                                          o({{"AXRole", "AXStaticText"}, {"AXValue", "Here is the plan."}})}}}),
        o({{"AXRole", "AXGroup"}, {"children", QJsonArray{o({{"AXRole", "AXStaticText"}, {"AXValue", "Elena Sorvik sent the following message at 1:05 PM"}}),
                                                          o({{"AXRole", "AXStaticText"}, {"AXValue", "Can we ship Friday?"}})}}})};
    const QJsonObject pane{{"AXRole", "AXGroup"}, {"children", QJsonArray{
        o({{"AXRole", "AXLink"}, {"AXHelp", "Open Elena Sorvik’s profile"}}), o({{"AXRole", "AXList"}, {"children", thread}}),
        o({{"id", "body"}, {"AXRole", "AXTextArea"}, {"AXDescription", "Write a message…"}, {"AXValue", ""}})}}};
    const QJsonObject window{{"id", "w"}, {"AXRole", "AXWindow"}, {"AXTitle", "Messaging | LinkedIn"},
                             {"AXURL", "https://www.linkedin.com/messaging/thread/2-abc/"}, {"children", QJsonArray{pane}}};
    auto ax = std::make_shared<Platform::FakeAccessibility>(QJsonObject{{"applications", QJsonArray{QJsonObject{
        {"pid", pid}, {"focusedWindow", "w"}, {"focused", "body"}, {"windows", QJsonArray{window}}}}}});
    QTemporaryDir dir;
    Support::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    ReplyAXCapture::Environment environment;
    environment.accessibility = ax;
    environment.defaults = &defaults;
    const auto on = [] { return true; };
    const auto table = ReplySurfaceDefinition::standardTable({on, on, on}, on, environment);

    ASSERT_EQ(table[1].captureKey, table[3].captureKey);
    const auto snapshot = TestSupport::await(table[1].capture(pid, QStringLiteral("Google Chrome")));
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(table[1].observe(*snapshot));
    const auto context = table[3].eligible(*snapshot);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->source.adapterID, table[3].adapterID);
    const auto lease = table[3].insertionLease(pid, *context, context->owner);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->adapterID, QStringLiteral("linkedin-chrome-v1"));
    EXPECT_TRUE(lease->target.additionalCurrentCheck());
    EXPECT_EQ(table[3].confirmedOutgoing(context->turns, context->turns), std::nullopt);
}

TEST(ReplySurfaceDefinition, MessagesSurfaceReadsTheLanguageAtEveryCall)
{
    QString language = QStringLiteral("en");
    ReplyAXCapture::Environment environment;
    environment.language = [&] { return std::optional<QString>(language); };
    const auto surface = ReplySurfaceDefinition::messages([] { return true; }, environment);
    ReplyAXNode transcript;
    transcript.role = QStringLiteral("AXList");
    transcript.identifier = QStringLiteral("TranscriptCollectionView");
    for (const char *description : {"Your iMessage, On my way, 9:05 PM", "Sam, Hello there, 9:06 PM"}) {
        ReplyAXNode row;
        row.role = QStringLiteral("AXGroup");
        row.description = QString::fromLatin1(description);
        transcript.children.append(row);
    }
    ReplyAXNode composer;
    composer.role = QStringLiteral("AXTextArea");
    composer.identifier = QStringLiteral("messageBodyField");
    ReplyAXNode title;
    title.role = QStringLiteral("AXStaticText");
    title.identifier = QStringLiteral("ConversationTitle");
    title.description = QStringLiteral("Sam");
    ReplyAXNode root;
    root.role = QStringLiteral("AXWindow");
    root.children = {transcript, composer, title};
    const ReplySurfaceSnapshot snapshot{QStringLiteral("com.apple.MobileSMS"), QStringLiteral("Messages"), pid, QStringLiteral("w"),
                                        std::nullopt, root, QDateTime::currentDateTimeUtc()};
    EXPECT_TRUE(surface.eligible(snapshot));
    language = QStringLiteral("fr");
    EXPECT_FALSE(surface.observe(snapshot));
}

} // namespace
