// The AT-SPI backend: its role table, and reads of a real Qt window over a
// private accessibility bus under Xvfb (the parent case runs the disabled
// `AtspiSession` cases inside that session).
#include "Tests/Support/Eventually.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/AtspiRoles.h"

#include "Tests/Support/DesktopSession.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Platform::AtspiRoles::axRole;
namespace AX = Platform::AX;

TEST(AtspiRoles, MapsOntoTheCaptureRoles)
{
    const std::vector<std::tuple<const char *, bool, const char *>> table{
        {"password text", false, "AXSecureTextField"},
        {"entry", false, "AXTextField"},
        {"entry", true, "AXTextArea"},
        {"text", false, "AXTextField"},
        {"text", true, "AXTextArea"},
        {"terminal", false, "AXTextArea"},
        {"document web", false, "AXWebArea"},
        {"label", false, "AXStaticText"},
        {"static", false, "AXStaticText"},
        {"paragraph", false, "AXGroup"},
        {"list item", false, "AXGroup"},
        {"table cell", false, "AXCell"},
        {"frame", false, "AXWindow"},
        {"dialog", false, "AXWindow"},
        {"split pane", false, "AXSplitGroup"},
        {"tool bar", false, "AXToolbar"},
        {"menu bar", false, "AXMenuBar"},
        {"scroll bar", false, "AXScrollBar"},
        {"push button menu", false, "AXMenuButton"},
        {"combo box", false, "AXComboBox"},
        // Roles without an entry keep their own words.
        {"tree item", false, "AXTreeItem"},
        {"color-chooser", false, "AXColorChooser"},
    };
    for (const auto &[name, multiLine, expected] : table)
        EXPECT_EQ(axRole(QString::fromLatin1(name), multiLine), QString::fromLatin1(expected)) << name;
}

TEST(AtspiRoles, WebNamesFromContentsAreTitles)
{
    EXPECT_TRUE(Platform::AtspiRoles::nameIsTitle(QString()));
    EXPECT_TRUE(Platform::AtspiRoles::nameIsTitle(QStringLiteral("contents")));
    EXPECT_TRUE(Platform::AtspiRoles::nameIsTitle(QStringLiteral("related-element")));
    EXPECT_FALSE(Platform::AtspiRoles::nameIsTitle(QStringLiteral("attribute")));
}

TEST(AtspiAccessibility, ReadsARealQtWindow)
{
    if (auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    const auto run = TestSupport::runInDesktopSession(QStringLiteral("AtspiSession.*"));
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

// Runs the event loop until `condition` holds or `ms` pass.
using TestSupport::eventually;

TEST(AtspiSession, DISABLED_FocusedFieldsOfThePeer)
{
    TestSupport::AccessibilityPeer peer;
    ASSERT_TRUE(peer.isReady());
    Platform::AtspiAccessibility ax;
    ASSERT_TRUE(eventually([&] { return ax.isTrusted(); })) << "the accessibility bus never answered";
    Platform::AXElement app;
    ASSERT_TRUE(eventually([&] { return (app = ax.application(qint32(peer.pid()))) != nullptr; }))
        << "the peer never appeared on the bus";
    EXPECT_EQ(ax.string(app, AX::role), QStringLiteral("AXApplication"));

    const Platform::AXElement window = ax.element(app, AX::focusedWindow);
    ASSERT_TRUE(window);
    EXPECT_EQ(ax.string(window, AX::role), QStringLiteral("AXWindow"));
    EXPECT_EQ(ax.string(window, AX::title), QStringLiteral("Peer"));

    Platform::AXElement field;
    ASSERT_TRUE(eventually([&] {
        field = ax.element(app, AX::focusedUIElement);
        return field && ax.string(field, AX::title) == QStringLiteral("Message");
    }));
    EXPECT_EQ(ax.string(field, AX::role), QStringLiteral("AXTextField"));
    EXPECT_EQ(ax.string(field, AX::value), QString());
    EXPECT_TRUE(ax.isEqual(field, ax.element(app, AX::focusedUIElement)));
    EXPECT_FALSE(ax.isEqual(field, window));
    EXPECT_FALSE(ax.children(window).isEmpty());
    // The field's parent chain leads back to the window.
    Platform::AXElement up = field;
    for (int i = 0; i < 6 && up && !ax.isEqual(up, window); ++i)
        up = ax.element(up, AX::parent);
    EXPECT_TRUE(ax.isEqual(up, window));

    ASSERT_EQ(peer.command(QStringLiteral("focus password")), QStringLiteral("focused"));
    Platform::AXElement focused;
    ASSERT_TRUE(eventually([&] {
        focused = ax.element(app, AX::focusedUIElement);
        return focused && !ax.isEqual(focused, field);
    }));
    EXPECT_EQ(ax.string(focused, AX::role), QStringLiteral("AXSecureTextField"));

    EXPECT_TRUE(ax.setFocused(field));
    EXPECT_TRUE(eventually([&] { return ax.isEqual(ax.element(app, AX::focusedUIElement), field); }));
}

} // namespace
