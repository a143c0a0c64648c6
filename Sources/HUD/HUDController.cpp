#include "Sources/HUD/HUDController.h"

#include "Platform/Capabilities.h"
#include "Platform/KeyEvents.h"
#include "Platform/Permissions.h"
#include "Sources/HUD/HUDComponents.h"
#include "Sources/HUD/HUDLayout.h"
#include "Sources/HUD/HUDView.h"
#include "Sources/HUD/X11Window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QPainter>

HUDClickTarget::HUDClickTarget(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void HUDClickTarget::paintEvent(QPaintEvent *)
{
    if (!paintUnder)
        return;
    QPainter painter(this);
    paintUnder(painter);
}

HUDController::Environment HUDController::Environment::live()
{
    Environment e;
    e.screen = []() -> std::optional<HUDScreen> {
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        return HUDScreen{screen->geometry(), std::nullopt, std::nullopt, 0};
    };
    e.scheduler = &Support::Scheduler::system();
    e.reduceMotion = [] { return Platform::Capabilities::shared().reduceMotion(); };
    e.legend = [] { return Platform::holdKeyLegend(); };
    e.tabInsertion = [] {
        return Platform::Permissions::inputMonitoring() != Platform::Permissions::InputMonitoring::denied;
    };
    return e;
}

std::pair<QSizeF, bool> HUDController::measureNotch(const std::optional<HUDScreen> &screen)
{
    if (screen && screen->auxiliaryTopLeftWidth && screen->auxiliaryTopRightWidth)
        return {QSizeF(screen->frame.width() - *screen->auxiliaryTopLeftWidth - *screen->auxiliaryTopRightWidth,
                       screen->topInset),
                true};
    return {HUDLayout::fallbackNotch, false};
}

namespace {

// Frameless, on top, never activated or focused, out of the taskbar.
void configureWindow(QWidget *window, bool transparentForInput)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    if (transparentForInput)
        flags |= Qt::WindowTransparentForInput;
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window->setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    window->setFocusPolicy(Qt::NoFocus);
}

} // namespace

HUDController::HUDController(HUDSource *source, HUDActions actions, Environment environment, QObject *parent)
    : QObject(parent), m_source(source), m_actions(std::move(actions)), m_environment(std::move(environment))
{
    if (!m_environment.scheduler)
        m_environment.scheduler = &Support::Scheduler::system();
    const auto measured = measureNotch(m_environment.screen ? m_environment.screen() : std::nullopt);
    m_notch = measured.first;
    m_hasPhysicalNotch = measured.second;

    m_panel = std::make_unique<QWidget>();
    configureWindow(m_panel.get(), true);
    m_panel->setWindowTitle(QStringLiteral("Crayoned"));
    m_panel->setFixedSize(HUDView::panelSize);
    m_view = new HUDView(source, m_notch, m_hasPhysicalNotch, m_panel.get());
    m_view->move(0, 0);
    if (m_environment.reduceMotion)
        m_view->setReduceMotion(m_environment.reduceMotion);
    if (m_environment.legend)
        m_view->setLegend(m_environment.legend);
    if (m_environment.tabInsertion)
        m_view->setTabInsertion(m_environment.tabInsertion);
    connect(m_view, &HUDView::shapeChanged, this, &HUDController::updateMask);

    m_hitPanel = std::make_unique<QWidget>();
    configureWindow(m_hitPanel.get(), false);
    m_hitPanel->setWindowTitle(QStringLiteral("Crayoned"));
    m_hitPanel->resize(10, 10);
    m_clickTarget = new HUDClickTarget(m_hitPanel.get());
    m_clickTarget->setGeometry(0, 0, 10, 10);
    // A press acts at once, as on mouse-down; an accessibility press clicks.
    connect(m_clickTarget, &QAbstractButton::pressed, this, &HUDController::click);
    if (m_source)
        connect(m_source, &HUDSource::stateChanged, this, [this] {
            const HUDState &state = m_source->state();
            m_clickTarget->setAccessibleName(state.is<HUDState::CalendarEvent>() ? QStringLiteral("Undo")
                                                                                 : QStringLiteral("Open captured card"));
        });
    m_clickTarget->setAccessibleName(QStringLiteral("Open captured card"));

    m_compositing = X11Window::compositingManagerRunning();
    if (!m_compositing) {
        m_clickTarget->paintUnder = [this](QPainter &painter) {
            painter.translate(m_panel->geometry().topLeft() - m_hitPanel->geometry().topLeft());
            m_view->paintFrame(painter);
        };
        connect(m_view, &HUDView::shapeChanged, m_clickTarget, qOverload<>(&QWidget::update));
    }
    place();
    watchScreens();
}

HUDController::~HUDController()
{
    if (m_pendingOrderOut)
        m_environment.scheduler->cancel(m_pendingOrderOut);
}

void HUDController::watchScreens()
{
    auto *app = qGuiApp;
    if (!app)
        return;
    auto watch = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, &HUDController::reposition);
    };
    for (QScreen *screen : app->screens())
        watch(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this, watch](QScreen *screen) {
        watch(screen);
        reposition();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &HUDController::reposition);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &HUDController::reposition);
}

void HUDController::place()
{
    const auto screen = m_environment.screen ? m_environment.screen() : std::nullopt;
    if (!screen)
        return;
    const QRect frame = screen->frame;
    // Qt's y grows downward: the top edge of the screen is its top().
    m_panel->move(frame.left() + frame.width() / 2 - HUDView::panelSize.width() / 2, frame.top());
}

void HUDController::show()
{
    if (m_pendingOrderOut) {
        m_environment.scheduler->cancel(m_pendingOrderOut);
        m_pendingOrderOut = 0;
    }
    if (!(m_environment.screen && m_environment.screen())) {
        m_showWaitsForScreen = true; // placed and shown when a screen comes
        return;
    }
    m_showWaitsForScreen = false;
    place();
    if (!m_panel->isVisible()) {
        m_panel->show();
        X11Window::showOnAllWorkspaces(m_panel.get());
    }
    m_panel->raise();
    updateMask();
}

void HUDController::hide()
{
    m_hitPanel->hide();
    m_showWaitsForScreen = false;
    if (m_pendingOrderOut) {
        m_environment.scheduler->cancel(m_pendingOrderOut);
        m_pendingOrderOut = 0;
    }
    if (m_environment.reduceMotion && m_environment.reduceMotion()) {
        m_panel->hide();
        return;
    }
    QPointer<HUDController> self(this);
    m_pendingOrderOut = m_environment.scheduler->schedule(std::chrono::milliseconds(orderOutDelayMs), [self] {
        if (!self)
            return;
        self->m_pendingOrderOut = 0;
        if (!self->m_source)
            return;
        if (self->m_source->state().is<HUDState::Hidden>())
            self->m_panel->hide();
    });
}

void HUDController::setInteractive(bool interactive)
{
    if (!interactive) {
        m_hitPanel->hide();
        return;
    }
    if (!m_source)
        return;
    const auto screen = m_environment.screen ? m_environment.screen() : std::nullopt;
    if (!screen)
        return;
    const QSizeF size = HUDLayout::size(m_source->state(), m_notch, m_hasPhysicalNotch);
    const QRect frame = screen->frame;
    m_hitPanel->setGeometry(QRectF(frame.left() + frame.width() / 2.0 - size.width() / 2, frame.top(), size.width(),
                                   size.height()).toAlignedRect());
    m_clickTarget->setGeometry(QRect(QPoint(0, 0), m_hitPanel->size()));
    if (!m_compositing) {
        const QRectF local(0, 0, size.width(), size.height());
        m_hitPanel->setMask(QRegion(NotchShape::path(local, 15, 0).toFillPolygon().toPolygon()));
    }
    if (!m_hitPanel->isVisible()) {
        m_hitPanel->show();
        X11Window::showOnAllWorkspaces(m_hitPanel.get());
    }
    m_hitPanel->raise();
    m_clickTarget->update();
}

void HUDController::reposition()
{
    place();
    if (m_showWaitsForScreen) {
        show();
        return;
    }
    if (m_source && (m_source->state().is<HUDState::Card>() || m_source->state().is<HUDState::CalendarEvent>()))
        setInteractive(true);
}

void HUDController::click()
{
    if (!m_source)
        return;
    const HUDState state = m_source->state();
    if (const auto *event = state.as<HUDState::CalendarEvent>()) {
        if (m_actions.undoCalendarEvent)
            m_actions.undoCalendarEvent(event->id);
    } else if (const auto *card = state.as<HUDState::Card>()) {
        if (m_actions.openCardFromToast)
            m_actions.openCardFromToast(card->id);
        if (m_actions.scheduleHide)
            m_actions.scheduleHide(0);
    }
}

void HUDController::updateMask()
{
    // Without a compositing manager a translucent window shows black where
    // it is clear, so the window is cut to the visible shape instead.
    if (m_compositing || !m_panel)
        return;
    const QRectF shape = m_view->shapeRect();
    const bool hidden = !m_source || m_source->state().is<HUDState::Hidden>();
    const QPolygon outline = NotchShape::path(shape, 15, 9).toFillPolygon().toPolygon();
    m_panel->setMask(hidden ? QRegion(0, 0, 1, 1) : QRegion(outline));
}
