#include "Sources/Capture/HotkeyTap.h"

#include "Sources/Services/Analytics.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

Q_LOGGING_CATEGORY(lcHotkeyTap, "com.larkspur.vellum.mac.hotkey-tap")

namespace Capture {

using Platform::KeyEvents;

QString healthName(HotkeyTap::Health health)
{
    switch (health) {
    case HotkeyTap::Health::running: return QStringLiteral("running");
    case HotkeyTap::Health::dead: return QStringLiteral("dead");
    case HotkeyTap::Health::secureInput: return QStringLiteral("secure_input");
    case HotkeyTap::Health::unauthorised: return QStringLiteral("unauthorised");
    }
    return {};
}

HotkeyTap::Environment HotkeyTap::Environment::live()
{
    Environment env;
    env.monotonicSeconds = [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
    env.isApplicationActive = [] {
        return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
            && QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    env.accessibilityTrusted = [](bool) { return false; };
    env.scheduler = &Support::Scheduler::system();
    return env;
}

HotkeyTap::HotkeyTap(std::unique_ptr<KeyEvents> keys, Environment environment, QObject *parent)
    : QObject(parent), m_keys(std::move(keys)), m_env(std::move(environment))
{
    if (!m_env.scheduler)
        m_env.scheduler = &Support::Scheduler::system();
    if (!m_keys)
        return;
    QPointer<HotkeyTap> self(this);
    KeyEvents::Sink sink;
    sink.holdKey = [self](bool down) { if (self) self->holdKey(down); };
    sink.leftMouseDown = [self] { if (self && self->onSurfaceInteraction) self->onSurfaceInteraction(); };
    sink.keyDown = [self](const Platform::KeyPress &press) { if (self) self->keyDown(press); };
    sink.tab = [self](const Platform::KeyPress &press, bool down) { return self && self->handleTab(press, down); };
    sink.lost = [self](const QString &detail) { if (self) self->lost(detail); };
    sink.creationFinished = [self](bool ok) { if (self) self->creationFinished(ok); };
    m_keys->setSink(std::move(sink));
}

HotkeyTap::~HotkeyTap()
{
    if (m_timeoutWork)
        m_env.scheduler->cancel(*m_timeoutWork);
    if (m_keys)
        m_keys->destroy();
}

void HotkeyTap::install(bool prompting)
{
    m_lastAXTrusted = m_env.accessibilityTrusted ? m_env.accessibilityTrusted(prompting) : false;
    if (!m_healthTimer) {
        QPointer<HotkeyTap> self(this);
        m_healthTimer = std::make_unique<Support::RepeatingTimer>(*m_env.scheduler, healthInterval,
                                                                  [self] { if (self) self->tick(); });
        m_healthTimer->start();
    }
    if (!m_keys) {
        creationFailed();
        return;
    }
    m_creationPending = false;
    switch (m_keys->create(prompting)) {
    case KeyEvents::Creation::created: created(); break;
    case KeyEvents::Creation::pending: m_creationPending = true; break;
    case KeyEvents::Creation::failed: creationFailed(); break;
    }
}

void HotkeyTap::created()
{
    m_creationPending = false;
    m_everCreated = true;
    m_hasReportedCreateFailure = false;
    // A new watch starts without a Tab grab; give back the one that was asked for.
    if (m_foregroundTabPid) {
        const auto pid = m_foregroundTabPid;
        m_foregroundTabPid.reset();
        installForegroundTabTap(pid);
    }
    setHealth(Health::running);
}

void HotkeyTap::creationFailed()
{
    m_creationPending = false;
    if (m_health == Health::running || !m_hasReportedCreateFailure) {
        QString detail = m_lastAXTrusted ? QStringLiteral("ax_trusted") : QStringLiteral("ax_untrusted");
        if (m_keys && !m_keys->failureDetail().isEmpty())
            detail += QLatin1Char(':') + m_keys->failureDetail();
        Analytics::failure(QStringLiteral("tap_create_failed"), detail);
        m_hasReportedCreateFailure = true;
    }
    setHealth(m_everCreated ? Health::dead : Health::unauthorised);
}

void HotkeyTap::creationFinished(bool ok)
{
    if (ok)
        created();
    else
        creationFailed();
}

void HotkeyTap::setHealth(Health health)
{
    if (health == m_health)
        return;
    m_health = health;
    if (onHealthChange)
        onHealthChange(health);
}

void HotkeyTap::deliver(HotKeyProcessor::Action action)
{
    if (action != HotKeyProcessor::Action::none && onAction)
        onAction(action);
}

void HotkeyTap::holdKey(bool down)
{
    if (down == m_holdDown)
        return;
    m_holdDown = down;
    const double now = m_env.monotonicSeconds();
    deliver(m_processor.handle(down ? HotKeyProcessor::Event::keyDown(now) : HotKeyProcessor::Event::keyUp(now)));
    armTimeoutIfNeeded();
}

void HotkeyTap::keyDown(const Platform::KeyPress &press)
{
    if (press.isTab) {
        if (onSurfaceInteraction)
            onSurfaceInteraction();
        return;
    }
    const bool commandHeld = press.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!commandHeld && m_foregroundTabPid && press.targetPid == m_foregroundTabPid && onTargetTyping)
        onTargetTyping();
}

bool HotkeyTap::handleTab(const Platform::KeyPress &press, bool down)
{
    const bool modified =
        press.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (down) {
        if (modified) {
            qCInfo(lcHotkeyTap, "tab-passed:modified");
            return false;
        }
        if (m_interceptedTabDown)
            return true;
        const bool accepted = onTab ? onTab() : false;
        qCInfo(lcHotkeyTap, "tab-down:accepted=%d", accepted ? 1 : 0);
        m_interceptedTabDown = accepted;
        return accepted;
    }
    if (m_interceptedTabDown) {
        m_interceptedTabDown = false;
        return true;
    }
    return false;
}

void HotkeyTap::lost(const QString &detail)
{
    Analytics::failure(QStringLiteral("tap_disabled"), detail);
    m_holdDown = false;
    m_interceptedTabDown = false;
    if (m_timeoutWork) {
        m_env.scheduler->cancel(*m_timeoutWork);
        m_timeoutWork.reset();
    }
    deliver(m_processor.reset());
    // Re-create the watch at once; the health follows whether that worked.
    const auto result = m_keys ? m_keys->create(false) : KeyEvents::Creation::failed;
    if (result == KeyEvents::Creation::created) {
        created();
    } else if (result == KeyEvents::Creation::pending) {
        m_creationPending = true;
        setHealth(Health::dead);
    } else {
        setHealth(Health::dead);
    }
}

void HotkeyTap::armTimeoutIfNeeded()
{
    if (m_timeoutWork) {
        m_env.scheduler->cancel(*m_timeoutWork);
        m_timeoutWork.reset();
    }
    const auto deadline = m_processor.pendingDeadline();
    if (!deadline)
        return;
    const double wait = std::max(*deadline - m_env.monotonicSeconds(), 0.0);
    QPointer<HotkeyTap> self(this);
    m_timeoutWork = m_env.scheduler->schedule(std::chrono::milliseconds(qint64(std::ceil(wait * 1000.0))),
                                              [self] { if (self) self->timeoutFired(); });
}

void HotkeyTap::timeoutFired()
{
    m_timeoutWork.reset();
    deliver(m_processor.handle(HotKeyProcessor::Event::timeout(m_env.monotonicSeconds())));
    // A timer that fired a little early leaves the deadline pending: wait again
    // rather than keep the capture open until the next press.
    armTimeoutIfNeeded();
}

void HotkeyTap::installForegroundTabTap(std::optional<qint64> pid)
{
    if (!m_keys) {
        m_foregroundTabPid = pid;
        return;
    }
    if (pid == m_foregroundTabPid && (!pid || m_keys->tabInterceptionPid() == pid))
        return;
    m_foregroundTabPid.reset();
    m_keys->setTabInterception(std::nullopt);
    if (!pid)
        return;
    // The process is remembered even when Tab can't be taken now, so typing
    // into it is still noticed and a re-created watch takes Tab again.
    m_foregroundTabPid = pid;
    if (m_keys->isActive() && m_keys->setTabInterception(pid))
        qCInfo(lcHotkeyTap, "foreground-tab-tap-installed");
    else
        qCWarning(lcHotkeyTap, "foreground-tab-tap-create-failed");
}

void HotkeyTap::tick()
{
    switch (m_health) {
    case Health::running:
    case Health::secureInput:
        if (m_keys && !m_keys->isActive() && !m_creationPending) {
            const auto result = m_keys->create(false);
            if (result == KeyEvents::Creation::created)
                created();
            else if (result == KeyEvents::Creation::pending)
                m_creationPending = true;
            else
                setHealth(Health::dead);
        }
        break;
    case Health::dead:
    case Health::unauthorised: {
        ++m_retryTicks;
        if (m_creationPending)
            break;
        const bool active = m_env.isApplicationActive && m_env.isApplicationActive();
        if (active || m_retryTicks % backgroundRetryEvery == 0)
            install(false);
        break;
    }
    }
}

} // namespace Capture
