#pragma once
// Global key input of the login session: the hold key's presses and
// releases, left clicks and key presses anywhere (watched, never taken),
// Tab taken while a caller asks for it, and posting a key chord.
//
// Two implementations, picked from the session type: X11 (XInput2 raw
// events on the root window, a synchronous grab of unmodified Tab, XTest to
// post keys) and Wayland (the desktop portal's global shortcut for the hold
// key and its remote-desktop keyboard to post keys; clicks, typing and Tab
// can't be seen there). Tests use Platform/Fake/ScriptedKeyEvents.
//
// Everything runs on the main thread; events arrive through the sink's
// callbacks from the event loop.

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Support { class UserDefaults; }

namespace Platform {

// A key with modifiers to post, e.g. Ctrl+V. `key` is a Qt key code of a
// letter, digit, Tab, Return, Escape, Space or Insert.
struct KeyChord {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    bool operator==(const KeyChord &) const = default;
};

// One key press seen in the session (not the hold key).
struct KeyPress {
    bool isTab = false;
    // Shift, Control, Alt and Meta (Super); locks never count.
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat = false;
    // The process the key goes to (the active window's), when known.
    std::optional<qint64> targetPid;
    bool operator==(const KeyPress &) const = default;
};

class KeyEvents : public QObject {
    Q_OBJECT
public:
    enum class Kind { x11, wayland, scripted };

    // What `create` achieved. `pending`: the desktop is asking the user (or
    // a portal request is under way); `Sink::creationFinished` follows.
    enum class Creation { created, pending, failed };

    // What a backend can do at all on this desktop.
    struct Abilities {
        bool watchesClicksAndTyping = false; // left clicks and key presses
        bool interceptsTab = false;          // `setTabInterception` can take Tab
        bool operator==(const Abilities &) const = default;
    };

    struct Sink {
        // The hold key went down (true) or up (false). Repeats may arrive;
        // callers keep the last state.
        std::function<void(bool down)> holdKey;
        // A left button press anywhere.
        std::function<void()> leftMouseDown;
        // A key pressed anywhere (not the hold key), seen but never taken.
        std::function<void(const KeyPress &)> keyDown;
        // A Tab event that can still be taken: only while Tab interception
        // holds a process. `down` false is the release. Answer true to
        // swallow it; false lets it through to the focused window.
        std::function<bool(const KeyPress &, bool down)> tab;
        // The watch ended without being asked (the display connection went
        // away, the desktop closed the portal session). Detail in snake case.
        std::function<void(const QString &detail)> lost;
        // A pending creation ended: created, or refused/failed.
        std::function<void(bool created)> creationFinished;
    };

    explicit KeyEvents(QObject *parent = nullptr) : QObject(parent) {}
    // Stops being the legend's source when it was.
    ~KeyEvents() override;

    virtual Kind kind() const = 0;
    virtual Abilities abilities() const = 0;

    void setSink(Sink sink) { m_sink = std::move(sink); }

    // Starts watching the hold key (and, where possible, clicks and keys).
    // A second call replaces the earlier watch. `prompting` lets the desktop
    // ask the user (the portal's shortcut dialog); without it nothing is
    // shown and a watch that needs the user fails.
    virtual Creation create(bool prompting) = 0;
    // Stops watching and releases any Tab grab.
    virtual void destroy() = 0;
    // True while the watch runs.
    virtual bool isActive() const = 0;
    // Why the last `create` failed, in snake case ("unknown_key",
    // "no_display", "refused", …); empty after success.
    virtual QString failureDetail() const = 0;

    // Takes unmodified Tab while `pid` is set (the events go to
    // `Sink::tab`); nullopt releases it. Answers whether Tab is now taken
    // (always false for nullopt and where Tab can't be intercepted).
    virtual bool setTabInterception(std::optional<qint64> pid) = 0;
    virtual std::optional<qint64> tabInterceptionPid() const = 0;

    // Whether `postChord` can work now.
    virtual bool canPostKeys() const = 0;
    // Posts the chord's key-down (modifiers first), waits `keyGap` on the
    // calling thread, then the key-up (modifiers last). False when the key
    // events can't be made or posted.
    virtual bool postChord(const KeyChord &chord, std::chrono::milliseconds keyGap) = 0;

    // The text that names the hold key to the user ("Right Ctrl").
    virtual QString holdKeyLegend() const = 0;

    // The backend for this login session: X11 when DISPLAY is set and the
    // session isn't Wayland, Wayland (portal) on a Wayland session, none
    // without a graphical session. Reads "hotkey.key" and keeps
    // "keyInput.restoreToken" in `defaults`. The made backend becomes the
    // one that `holdKeyLegend()` asks.
    static std::unique_ptr<KeyEvents> forSession(Support::UserDefaults &defaults);

    // Settings keys.
    static inline const QString hotkeyKey = QStringLiteral("hotkey.key");
    static inline const QString restoreTokenKey = QStringLiteral("keyInput.restoreToken");
    static inline const QString defaultHotkey = QStringLiteral("Control_R");

protected:
    const Sink &sink() const { return m_sink; }

private:
    Sink m_sink;
};

// The one text for the hold key wherever the user sees it ("Hold Right Ctrl
// to talk"): the legend of the session's backend while one exists,
// otherwise the legend of "hotkey.key" in the standard user defaults.
QString holdKeyLegend();

// The legend of an X11 keysym name: "Control_R" → "Right Ctrl",
// "ISO_Level3_Shift" → "AltGr", "F13" → "F13"; other names as they are,
// underscores shown as spaces.
QString legendForKeysym(const QString &keysymName);

// Registers the backend that `holdKeyLegend()` asks (nullptr to clear).
// Backends made by `forSession` register themselves and clear on
// destruction; tests may register a scripted one.
void setHoldKeyLegendSource(const KeyEvents *backend);

} // namespace Platform
