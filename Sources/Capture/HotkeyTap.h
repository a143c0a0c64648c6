#pragma once
// The one global input hook: turns the hold key into the key machine's
// actions, lets an unmodified Tab accept a prepared reply (swallowing it),
// tells the reply surfaces about clicks and typing, and keeps itself alive
// (a 2 s health timer that re-creates a lost watch and retries creation
// while it is missing).
//
// Sits on a `Platform::KeyEvents` backend. There is no delivered-Tab
// fallback: on X11 the Tab grab sees every Tab the tap may take, and where
// Tab can't be grabbed (Wayland) nothing could see it. Secure event input
// doesn't exist here, so `secureInput` is never reported. Main thread only.

#include "APPKit/Capture/HotKeyProcessor.h"
#include "APPKit/Support/Clock.h"
#include "Platform/KeyEvents.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace Capture {

class HotkeyTap : public QObject {
    Q_OBJECT
public:
    enum class Health { running, dead, secureInput, unauthorised };

    struct Environment {
        // Seconds on a monotonic clock.
        std::function<double()> monotonicSeconds;
        // Whether this application is the active one (the tick retries
        // creation every tick then, else every eighth).
        std::function<bool()> isApplicationActive;
        // The accessibility trust check; `prompting` may ask the user.
        std::function<bool(bool prompting)> accessibilityTrusted;
        Support::Scheduler *scheduler = nullptr;

        // Steady clock, the Qt application's state, trust false, the system scheduler.
        static Environment live();
    };

    static constexpr double tapMaxDuration = 0.35;
    static constexpr double latchWindow = 0.35;
    static constexpr std::chrono::milliseconds healthInterval{2000};
    static constexpr int backgroundRetryEvery = 8;

    // `keys` may be null (no graphical session): nothing can be created and
    // the health stays `unauthorised`.
    explicit HotkeyTap(std::unique_ptr<Platform::KeyEvents> keys, Environment environment = Environment::live(),
                       QObject *parent = nullptr);
    ~HotkeyTap() override;

    Health health() const { return m_health; }
    Platform::KeyEvents *keyEvents() const { return m_keys.get(); }
    bool lastAXTrusted() const { return m_lastAXTrusted; }
    bool everCreated() const { return m_everCreated; }
    const HotKeyProcessor &processor() const { return m_processor; }

    std::function<void(HotKeyProcessor::Action)> onAction;
    std::function<bool()> onTab;
    std::function<void()> onSurfaceInteraction;
    std::function<void()> onTargetTyping;
    std::function<void(Health)> onHealthChange;

    // Checks trust, starts the health timer (once), and (re)creates the
    // watch in place of any earlier one.
    void install(bool prompting);
    // Takes unmodified Tab while a process is given; nullopt stops.
    void installForegroundTabTap(std::optional<qint64> pid);
    std::optional<qint64> foregroundTabProcessID() const { return m_foregroundTabPid; }

    // One health-timer tick (the timer calls it every 2 s).
    void tick();

private:
    void holdKey(bool down);
    void keyDown(const Platform::KeyPress &press);
    bool handleTab(const Platform::KeyPress &press, bool down);
    void lost(const QString &detail);
    void creationFinished(bool created);
    void created();
    void creationFailed();
    void setHealth(Health health);
    void deliver(HotKeyProcessor::Action action);
    void armTimeoutIfNeeded();
    void timeoutFired();

    std::unique_ptr<Platform::KeyEvents> m_keys;
    Environment m_env;
    Health m_health = Health::unauthorised;
    HotKeyProcessor m_processor{tapMaxDuration, latchWindow};
    std::unique_ptr<Support::RepeatingTimer> m_healthTimer;
    std::optional<Support::Scheduler::TaskID> m_timeoutWork;
    std::optional<qint64> m_foregroundTabPid;
    bool m_holdDown = false;
    bool m_interceptedTabDown = false;
    bool m_lastAXTrusted = false;
    bool m_everCreated = false;
    bool m_hasReportedCreateFailure = false;
    bool m_creationPending = false;
    int m_retryTicks = 0;
};

// "running", "dead", "secure_input", "unauthorised".
QString healthName(HotkeyTap::Health health);

} // namespace Capture
