#include "Sources/HUD/HUDController.h"
#include "Sources/HUD/HUDLayout.h"

#include "Support/ManualClock.h"

#include <gtest/gtest.h>

namespace {

struct Fixture {
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler scheduler{clock};
    HUDSource source;
    std::optional<HUDScreen> screen = HUDScreen{QRect(0, 0, 1512, 982), std::nullopt, std::nullopt, 0};
    bool reduceMotion = false;
    QStringList calls;
    std::unique_ptr<HUDController> controller;

    Fixture()
    {
        HUDActions actions;
        actions.undoCalendarEvent = [this](const QString &id) { calls << "undo " + id; };
        actions.openCardFromToast = [this](const QUuid &id) { calls << "open " + id.toString(QUuid::WithoutBraces); };
        actions.scheduleHide = [this](double s) { calls << QString("hide after %1").arg(s); };
        HUDController::Environment e;
        e.screen = [this] { return screen; };
        e.scheduler = &scheduler;
        e.reduceMotion = [this] { return reduceMotion; };
        e.legend = [] { return QStringLiteral("Right Ctrl"); };
        controller = std::make_unique<HUDController>(&source, actions, e);
    }
};

} // namespace

TEST(HUDController, NotchFromTheScreenDescription)
{
    EXPECT_EQ(HUDController::measureNotch(HUDScreen{QRect(0, 0, 1512, 982), 654, 654, 32}),
              std::make_pair(QSizeF(204, 32), true));
    EXPECT_EQ(HUDController::measureNotch(HUDScreen{QRect(0, 0, 1512, 982), 654, std::nullopt, 32}),
              std::make_pair(QSizeF(185, 32), false));
    EXPECT_EQ(HUDController::measureNotch(std::nullopt), std::make_pair(QSizeF(185, 32), false));
}

TEST(HUDController, PanelSitsAtTheTopCentreAndKeepsItsWindowSettings)
{
    Fixture f;
    f.source.setState(HUDState::listening(false));
    f.controller->show();
    QWidget *panel = f.controller->panel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(756 - 320, 0, 640, 220));
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(flags & Qt::WindowTransparentForInput);
    EXPECT_FALSE(f.controller->hitPanel()->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(f.controller->hitPanel()->isVisible());
}

TEST(HUDController, HideOrdersOutLaterUnlessShownAgainOrNotHidden)
{
    Fixture f;
    f.source.setState(HUDState::toast("Copied"));
    f.controller->show();
    f.source.setState(HUDState::hidden());
    f.controller->hide();
    f.scheduler.advance(std::chrono::milliseconds(300));
    f.controller->show(); // within 0.52 s: stays up
    f.scheduler.advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(f.controller->panel()->isVisible());

    f.controller->hide();
    f.scheduler.advance(std::chrono::milliseconds(519));
    EXPECT_TRUE(f.controller->panel()->isVisible());
    f.scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(f.controller->panel()->isVisible());

    // A state that isn't hidden when the delay ends keeps the panel up.
    f.source.setState(HUDState::listening(false));
    f.controller->show();
    f.controller->hide();
    f.scheduler.advance(std::chrono::milliseconds(600));
    EXPECT_TRUE(f.controller->panel()->isVisible());

    f.reduceMotion = true;
    f.source.setState(HUDState::hidden());
    f.controller->hide();
    EXPECT_FALSE(f.controller->panel()->isVisible());
    EXPECT_FALSE(f.controller->orderOutPending());
}

TEST(HUDController, ClickTargetFramesTheShapeAndRoutesClicks)
{
    Fixture f;
    const QUuid card = QUuid::createUuid();
    f.source.setState(HUDState::card(card, "Send Dana the draft", std::nullopt));
    f.controller->show();
    f.controller->setInteractive(true);
    const QSizeF size = HUDLayout::size(f.source.state(), QSizeF(185, 32), false);
    EXPECT_EQ(f.controller->hitPanel()->geometry(),
              QRectF(756 - size.width() / 2, 0, size.width(), size.height()).toAlignedRect());
    EXPECT_TRUE(f.controller->hitPanel()->isVisible());
    EXPECT_EQ(f.controller->clickTarget()->accessibleName(), "Open captured card");
    f.controller->clickTarget()->click(); // what an accessibility press does
    EXPECT_EQ(f.calls, QStringList({"open " + card.toString(QUuid::WithoutBraces), "hide after 0"}));

    f.calls.clear();
    f.source.setState(HUDState::calendarEvent("evt-1", "Lunch", "Fri"));
    EXPECT_EQ(f.controller->clickTarget()->accessibleName(), "Undo");
    f.controller->click();
    EXPECT_EQ(f.calls, QStringList{"undo evt-1"});

    f.calls.clear();
    f.source.setState(HUDState::toast("Copied"));
    f.controller->click();
    EXPECT_TRUE(f.calls.isEmpty());

    f.controller->setInteractive(false);
    EXPECT_FALSE(f.controller->hitPanel()->isVisible());
}

TEST(HUDController, ScreenChangesReplaceBothWithTheOldNotch)
{
    Fixture f;
    f.source.setState(HUDState::card(QUuid::createUuid(), "Call back", std::nullopt));
    f.controller->show();
    f.controller->setInteractive(true);
    f.screen = HUDScreen{QRect(1512, 0, 2560, 1440), 1000, 1000, 40}; // would measure a notch now
    f.controller->reposition();
    EXPECT_EQ(f.controller->panel()->geometry().topLeft(), QPoint(1512 + 1280 - 320, 0));
    EXPECT_EQ(f.controller->notch(), QSizeF(185, 32));
    EXPECT_FALSE(f.controller->hasPhysicalNotch());
    const QSizeF size = HUDLayout::size(f.source.state(), QSizeF(185, 32), false);
    EXPECT_EQ(f.controller->hitPanel()->geometry().center().x(), QRectF(1512 + 1280 - size.width() / 2, 0, size.width(), 1).toAlignedRect().center().x());
}

TEST(HUDController, WithoutAScreenShowingWaitsForOne)
{
    Fixture f;
    f.screen.reset();
    f.source.setState(HUDState::listening(false));
    f.controller->show();
    EXPECT_FALSE(f.controller->panel()->isVisible());
    f.screen = HUDScreen{QRect(0, 0, 1000, 800), std::nullopt, std::nullopt, 0};
    f.controller->reposition(); // a screen was added
    EXPECT_TRUE(f.controller->panel()->isVisible());
    EXPECT_EQ(f.controller->panel()->geometry().topLeft(), QPoint(500 - 320, 0));
}
