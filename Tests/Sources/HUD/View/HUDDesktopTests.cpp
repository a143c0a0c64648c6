// The heads-up display's real windows under Xvfb (no window manager, no
// compositor): showing it leaves the focused window focused, a click on it
// outside the click target reaches the window below, and it is cut to its
// visible shape. Set CRAYONED_HUD_SCREENSHOTS to a folder to keep a picture
// of the listening, reply and card states.
#include "Tests/Support/Eventually.h"
#include "Sources/HUD/HUDController.h"
#include "Sources/HUD/HUDLayout.h"
#include "Sources/HUD/HUDView.h"
#include "Tests/Support/DesktopSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using TestSupport::eventually;

using TestSupport::settle;

class UnderWindow : public QWidget {
public:
    int clicks = 0;
    QPoint lastClick;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++clicks;
        lastClick = event->position().toPoint();
    }
};

void clickAt(QPoint global)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
    XCloseDisplay(display);
}

} // namespace

TEST(HUDDesktop, RealWindowsUnderXvfb)
{
    if (auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    const auto run = TestSupport::runInDesktopSession(QStringLiteral("HUDSession.*"));
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

TEST(HUDSession, DISABLED_FocusStaysClicksFallThroughAndShapesArePictured)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);

    UnderWindow below;
    below.setGeometry(screen->geometry().left(), screen->geometry().top(), screen->geometry().width(), 420);
    auto *layout = new QVBoxLayout(&below);
    auto *field = new QLineEdit(&below);
    layout->addStretch();
    layout->addWidget(field);
    below.setStyleSheet("background: #dfe6ee;");
    below.show();
    below.activateWindow();
    field->setFocus();
    ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == &below && field->hasFocus(); }));

    HUDSource source;
    HUDController::Environment environment = HUDController::Environment::live();
    environment.reduceMotion = [] { return true; };
    environment.legend = [] { return QStringLiteral("Right Ctrl"); };
    HUDController controller(&source, {}, environment);

    const QString pictures = qEnvironmentVariable("CRAYONED_HUD_SCREENSHOTS");
    auto picture = [&](const QString &name) {
        settle();
        if (pictures.isEmpty())
            return;
        QDir().mkpath(pictures);
        const QRect top(screen->geometry().center().x() - 330, screen->geometry().top(), 660, 150);
        screen->grabWindow(0, top.x(), top.y(), top.width(), top.height()).save(pictures + "/hud-" + name + ".png");
    };

    source.setLevel(0.2);
    source.setBands(QList<float>(24, 0.4f));
    source.setState(HUDState::listening(false));
    controller.show();
    ASSERT_TRUE(eventually([&] { return controller.panel()->isVisible(); }));
    settle(300);
    EXPECT_EQ(QApplication::activeWindow(), &below);
    EXPECT_TRUE(field->hasFocus());
    picture("listening");

    // Inside the display's window but outside its click target: the click
    // reaches the window below.
    const QRect panel = controller.panel()->geometry();
    const QPoint through(panel.left() + 20, panel.top() + 10);
    clickAt(through);
    ASSERT_TRUE(eventually([&] { return below.clicks == 1; }));
    EXPECT_EQ(below.mapToGlobal(below.lastClick), through);
    // Without a compositor the window is cut to the visible shape.
    EXPECT_FALSE(controller.panel()->mask().isEmpty());

    source.setState(HUDState::reply("Messages", "com.apple.MobileSMS", "Works for me. See you at 6 by the station.",
                                    QString("REVISED"), {"Visible thread", "Calendar"}));
    controller.show();
    picture("reply");

    const QUuid card = QUuid::createUuid();
    source.setState(HUDState::card(card, "Send Dana the draft of the quarterly plan", QString("by Fri")));
    controller.show();
    controller.setInteractive(true);
    ASSERT_TRUE(eventually([&] { return controller.hitPanel()->isVisible(); }));
    picture("card");
    EXPECT_EQ(controller.clickTarget()->geometry(), QRect(QPoint(0, 0), controller.hitPanel()->size()));
    EXPECT_EQ(QApplication::activeWindow(), &below);
    EXPECT_TRUE(field->hasFocus());

    source.setState(HUDState::hidden());
    controller.hide();
    EXPECT_FALSE(controller.panel()->isVisible());
}
