#pragma once
// The heads-up display's two windows. The display window (640 × 220,
// frameless, on top, never focused, transparent to input) hosts the HUDView
// at the top centre of the screen under the pointer; the hit window, laid
// exactly over the visible shape, takes the click on a captured card or a
// placed calendar event. The application model sets the state on the
// source and calls show(), hide() and setInteractive().

#include "APPKit/Support/Clock.h"
#include "Sources/HUD/HUDSource.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class HUDView;

// A screen as the display is placed on it. Linux screens report no
// auxiliary top areas, so they never have a physical notch.
struct HUDScreen {
    QRect frame;
    std::optional<qreal> auxiliaryTopLeftWidth;
    std::optional<qreal> auxiliaryTopRightWidth;
    qreal topInset = 0;
};

// The click target of the hit window: a button for screen readers, labelled
// for what a press does in the current state.
class HUDClickTarget : public QAbstractButton {
    Q_OBJECT
public:
    explicit HUDClickTarget(QWidget *parent = nullptr);
    // Without a compositor the window can't be clear, so it draws what lies
    // under it: the display's own frame.
    std::function<void(QPainter &)> paintUnder;

protected:
    void paintEvent(QPaintEvent *) override;
};

class HUDController : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // The screen to place the display on (under the pointer, else the
        // primary); nullopt while there is none.
        std::function<std::optional<HUDScreen>()> screen;
        Support::Scheduler *scheduler = nullptr;
        std::function<bool()> reduceMotion;
        std::function<QString()> legend;
        // Whether Tab can insert a reply (not where typing can't be watched).
        std::function<bool()> tabInsertion;

        static Environment live();
    };

    HUDController(HUDSource *source, HUDActions actions, Environment environment, QObject *parent = nullptr);
    ~HUDController() override;

    static constexpr int orderOutDelayMs = 520;

    // The notch measured on a screen, and whether it is a physical one.
    static std::pair<QSizeF, bool> measureNotch(const std::optional<HUDScreen> &screen);

    void show();
    void hide();
    void setInteractive(bool interactive);
    // Places both windows again on the current screen (screen changes).
    void reposition();
    // What a click on the hit window does for the current state.
    void click();

    QWidget *panel() const { return m_panel.get(); }
    QWidget *hitPanel() const { return m_hitPanel.get(); }
    HUDView *view() const { return m_view; }
    HUDClickTarget *clickTarget() const { return m_clickTarget; }
    QSizeF notch() const { return m_notch; }
    bool hasPhysicalNotch() const { return m_hasPhysicalNotch; }
    bool orderOutPending() const { return m_pendingOrderOut != 0; }

private:
    void place();
    void updateMask();
    void watchScreens();

    QPointer<HUDSource> m_source;
    HUDActions m_actions;
    Environment m_environment;
    QSizeF m_notch;
    bool m_hasPhysicalNotch = false;
    std::unique_ptr<QWidget> m_panel;
    std::unique_ptr<QWidget> m_hitPanel;
    HUDView *m_view = nullptr;
    HUDClickTarget *m_clickTarget = nullptr;
    Support::Scheduler::TaskID m_pendingOrderOut = 0;
    bool m_showWaitsForScreen = false;
    bool m_compositing = true;
};
