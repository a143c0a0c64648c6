#pragma once
// Key input on X11: XInput2 raw key and button events on the root window
// (watched, never grabbed), the hold key named by a keysym, Tab grabbed
// synchronously without modifiers while a process is asked for (each Tab
// is then swallowed or replayed to the focused window), and XTest to post
// chords. Uses a connection of its own, served from the event loop.

#include "Platform/KeyEvents.h"

#include <QHash>
#include <QSet>

class QSocketNotifier;
typedef struct _XDisplay Display;

namespace Platform {

class X11KeyEvents : public KeyEvents {
    Q_OBJECT
public:
    // `displayName` empty: $DISPLAY. `keysymName`: the hold key.
    X11KeyEvents(QString displayName, QString keysymName, QObject *parent = nullptr);
    ~X11KeyEvents() override;

    Kind kind() const override { return Kind::x11; }
    Abilities abilities() const override { return {true, true}; }
    Creation create(bool prompting) override;
    void destroy() override;
    bool isActive() const override { return m_active; }
    QString failureDetail() const override { return m_failure; }
    bool setTabInterception(std::optional<qint64> pid) override;
    std::optional<qint64> tabInterceptionPid() const override { return m_tabPid; }
    bool canPostKeys() const override;
    bool postChord(const KeyChord &chord, std::chrono::milliseconds keyGap) override;
    QString holdKeyLegend() const override;

    // Reads everything the connection has queued (the event loop calls it).
    void drain();

private:
    using Press = Platform::KeyPress; // Xlib's KeyPress macro hides the name in the implementation
    bool ensureDisplay();
    void connectionLost();
    void grabTab(bool grab);
    Qt::KeyboardModifiers modifierOf(int keycode);
    std::optional<qint64> activePid();

    QString m_displayName;
    QString m_keysymName;
    Display *m_display = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    int m_xiOpcode = -1;
    bool m_hasXTest = false;
    bool m_active = false;
    bool m_lost = false;
    QString m_failure;
    QSet<int> m_holdKeycodes;
    int m_tabKeycode = 0;
    std::optional<qint64> m_tabPid;
    QHash<int, Qt::KeyboardModifiers> m_modifierOfKeycode;
    QHash<int, int> m_heldModifierKeys; // keycode -> 1 while down
    std::optional<qint64> m_cachedActivePid;
    bool m_activePidValid = false;
};

} // namespace Platform
