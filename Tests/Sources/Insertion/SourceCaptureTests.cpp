// The source snapshot over accessibility trees held in memory (fixtures in
// Fixtures/*.json): what address, snippet and thread each kind of window
// gives, and what is never read.
#include "Sources/Capture/SourceCapture.h"

#include "Platform/Fake/FakeAccessibility.h"
#include "Platform/Fake/FakeWorkspace.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Platform::FakeAccessibility;
using SourceCapture::QuickContext;

const QDateTime capturedAt(QDate(2026, 12, 12), QTime(9, 30), Qt::UTC);

std::shared_ptr<FakeAccessibility> fixture(const char *name)
{
    return FakeAccessibility::fromFile(QStringLiteral(CRAYONED_TEST_DATA "/Fixtures/%1.json").arg(QLatin1String(name)));
}

SourceCapture::Snapshot snap(Platform::Accessibility &ax, const QuickContext &context, bool secureInput = false)
{
    return SourceCapture::capture(ax, context, secureInput, std::chrono::steady_clock::now() + 250ms, capturedAt);
}

struct Case {
    const char *name;
    const char *fixture;
    QuickContext context;
    bool secureInput;
    std::optional<QString> deepLink;
    std::optional<QString> snippet;
    std::optional<QString> thread;
};

class SnapshotCases : public ::testing::TestWithParam<Case> {};

TEST_P(SnapshotCases, GivesAddressSnippetAndThread)
{
    const Case &c = GetParam();
    auto ax = fixture(c.fixture);
    const auto result = snap(*ax, c.context, c.secureInput);

    EXPECT_EQ(result.source.appName, c.context.appName);
    EXPECT_EQ(result.source.bundleID, c.context.bundleID);
    EXPECT_EQ(result.source.windowTitle, c.context.title);
    EXPECT_EQ(result.source.capturedAt, capturedAt);
    const std::optional<QString> link = result.source.deepLink ? std::optional(result.source.deepLink->toString()) : std::nullopt;
    EXPECT_EQ(link, c.deepLink);
    EXPECT_EQ(result.source.hasText, result.text.has_value());
    EXPECT_EQ(result.text ? result.text->snippet() : std::nullopt, c.snippet);
    EXPECT_EQ(result.text ? result.text->thread() : std::nullopt, c.thread);
}

const QString chatThread = QStringLiteral("Sam: are you free Thursday?\nMe: let me check\nmenu.example\nSam: lunch at noon");

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SnapshotCases,
    ::testing::Values(
        // The web area's address, not the toolbar's; a blank selection falls
        // back to the focused field's value; the thread is the page's text.
        Case{"browser", "browser", {4194401, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"), QStringLiteral("Launch plan - Google Chrome")},
             false, QStringLiteral("https://example.com/plan"), QStringLiteral("I'll send the deck"),
             QStringLiteral("Launch plan\nShip on Friday")},
        // The conversation pane top to bottom: sidebar, menu bar, scroll bar
        // and the composer left out; a text of another type is missing.
        Case{"chat", "chat", {4194402, QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack"), QStringLiteral("Sam")},
             false, QStringLiteral("slack://open"), QStringLiteral("book the table"), chatThread},
        // A focused password field: no text at all, the address still kept.
        Case{"password field", "password", {4194403, QStringLiteral("com.example.accounts"), QStringLiteral("Accounts"), QStringLiteral("Sign in")},
             false, QStringLiteral("https://accounts.example.com/login"), std::nullopt, std::nullopt},
        // A password manager or secure input: no text, the title kept.
        Case{"password manager", "chat", {4194402, QStringLiteral("org.keepassxc.keepassxc"), QStringLiteral("KeePassXC"), QStringLiteral("Sam")},
             false, std::nullopt, std::nullopt, std::nullopt},
        Case{"desktop secret prompt", "chat", {4194402, QStringLiteral("gcr-prompter"), QStringLiteral("Prompt"), QStringLiteral("Sam")},
             false, std::nullopt, std::nullopt, std::nullopt},
        Case{"secure input", "chat", {4194402, QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack"), QStringLiteral("Sam")},
             true, QStringLiteral("slack://open"), std::nullopt, std::nullopt},
        // A local document's address is never kept.
        Case{"file document", "document", {4194404, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), QStringLiteral("notes.txt")},
             false, std::nullopt, QStringLiteral("Call the plumber"), std::nullopt},
        // No web area: the browser's address field, given a scheme.
        Case{"address bar", "address-bar", {4194405, QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), QStringLiteral("Example — Mozilla Firefox")},
             false, QStringLiteral("https://example.com/x"), std::nullopt, std::nullopt}),
    [](const auto &info) {
        QString name = QString::fromLatin1(info.param.name);
        return name.replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
    });

TEST(SourceSnapshot, WithoutTrustNamesTheAppOnly)
{
    auto ax = fixture("browser");
    ax->setTrusted(false);
    const QuickContext context{4194401, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"), QStringLiteral("Plan")};
    const auto result = snap(*ax, context);
    EXPECT_EQ(result.source.appName, QStringLiteral("Google Chrome"));
    EXPECT_EQ(result.source.bundleID, QStringLiteral("com.google.Chrome"));
    EXPECT_EQ(result.source.windowTitle, QStringLiteral("Plan"));
    EXPECT_FALSE(result.source.deepLink);
    EXPECT_FALSE(result.source.hasText);
    EXPECT_FALSE(result.text);
}

TEST(SourceSnapshot, AddressFieldValueWithSchemeIsTakenUnchanged)
{
    auto ax = fixture("address-bar");
    QJsonObject field{{"AXRole", "AXTextField"}, {"AXTitle", "URL"}, {"AXValue", "ftp://files.example.com/a"}};
    QJsonObject window{{"id", "w"}, {"AXRole", "AXWindow"}, {"children", QJsonArray{field}}};
    FakeAccessibility tree(QJsonObject{{"applications", QJsonArray{QJsonObject{{"pid", 9}, {"focusedWindow", "w"}, {"windows", QJsonArray{window}}}}}});
    int visited = 0;
    const auto window0 = tree.element(tree.application(9), Platform::AX::focusedWindow);
    EXPECT_EQ(SourceCapture::AX::addressBarValue(tree, window0, 300, visited, std::chrono::steady_clock::now() + 250ms),
              QStringLiteral("ftp://files.example.com/a"));
    EXPECT_EQ(visited, 2);
}

// 800 texts under the window: the budget of 700 visits (the window is one)
// keeps the last 699, in top-to-bottom order.
TEST(SourceSnapshot, LongWindowKeepsItsLastTextsInOrder)
{
    QJsonArray texts;
    for (int i = 1; i <= 800; ++i)
        texts.append(QJsonObject{{"AXRole", "AXStaticText"}, {"AXValue", QStringLiteral("line %1").arg(i)}});
    QJsonObject window{{"id", "w"}, {"AXRole", "AXWindow"}, {"children", texts}};
    FakeAccessibility ax(QJsonObject{{"applications", QJsonArray{QJsonObject{{"pid", 4194406}, {"focusedWindow", "w"}, {"windows", QJsonArray{window}}}}}});
    const auto result = snap(ax, {4194406, QStringLiteral("com.example.log"), QStringLiteral("Log"), std::nullopt});
    ASSERT_TRUE(result.text && result.text->thread());
    const QStringList lines = result.text->thread()->split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 699);
    EXPECT_EQ(lines.first(), QStringLiteral("line 102"));
    EXPECT_EQ(lines.last(), QStringLiteral("line 800"));
}

TEST(SourceSnapshot, PassedDeadlineSkipsTheRemainingSteps)
{
    auto ax = fixture("chat");
    const QuickContext context{4194402, QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack"), QStringLiteral("Sam")};
    const auto result = SourceCapture::capture(*ax, context, false, std::chrono::steady_clock::now() - 1ms, capturedAt);
    EXPECT_FALSE(result.text);
    EXPECT_EQ(result.source.appName, QStringLiteral("Slack"));
}

TEST(SourceSnapshot, RunsOnAWorkerAndAlwaysAnswers)
{
    auto ax = fixture("browser");
    const QuickContext context{4194401, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"), std::nullopt};
    auto future = SourceCapture::snapshot(context, false, ax, [] { return capturedAt; });
    future.waitForFinished();
    ASSERT_EQ(future.resultCount(), 1);
    EXPECT_EQ(future.result().source.deepLink, QUrl(QStringLiteral("https://example.com/plan")));
}

TEST(SourceSnapshot, ContentPaneStopsBelowSplitGroupOrWindow)
{
    auto ax = fixture("chat");
    const auto app = ax->application(4194402);
    const auto window = ax->element(app, Platform::AX::focusedWindow);
    const auto composer = ax->element(app, Platform::AX::focusedUIElement);
    EXPECT_EQ(ax->idOf(SourceCapture::AX::contentPane(*ax, composer, window)), QStringLiteral("pane"));
    // The window itself has no ancestor to stop at.
    EXPECT_EQ(SourceCapture::AX::contentPane(*ax, window, window), nullptr);
}

TEST(QuickContext, NameTitleAndHintLine)
{
    auto ax = fixture("chat");
    Platform::FakeWorkspace workspace;
    EXPECT_FALSE(SourceCapture::quick(workspace, *ax));

    workspace.frontmost = Platform::RunningApplication{4194402, QStringLiteral("com.tinyspeck.slackmacgap"), QString(), QString(), QString()};
    auto context = SourceCapture::quick(workspace, *ax);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->appName, QStringLiteral("unknown"));
    EXPECT_EQ(context->title, QStringLiteral("Sam"));
    EXPECT_EQ(context->hintLine(), QStringLiteral("unknown — Sam"));

    ax->setAttribute(QStringLiteral("w"), Platform::AX::title, QStringLiteral(" \t "));
    EXPECT_EQ(SourceCapture::quick(workspace, *ax)->title, std::nullopt);

    ax->setAttribute(QStringLiteral("w"), Platform::AX::title, QStringLiteral("\tSlack "));
    workspace.frontmost->name = QStringLiteral("Slack");
    context = SourceCapture::quick(workspace, *ax);
    EXPECT_EQ(context->title, QStringLiteral("Slack"));
    EXPECT_EQ(context->hintLine(), QStringLiteral("Slack"));

    ax->setTrusted(false);
    EXPECT_EQ(SourceCapture::quick(workspace, *ax)->title, std::nullopt);
    EXPECT_EQ(SourceCapture::quick(workspace, *ax)->pid, 4194402);
}

} // namespace
