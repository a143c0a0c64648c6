#include "Platform/Linux/X11KeyEvents.h"

#include "APPKit/Support/UserDefaults.h"
#include "Platform/Linux/X11Windows.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <thread>

// Qt's headers come first: Xlib defines macros (Bool, Status, KeyPress …)
// that clash with names in them.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

Q_LOGGING_CATEGORY(lcX11Keys, "com.larkspur.vellum.mac.hotkey-tap")

namespace Platform {

namespace {

const unsigned int lockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

KeySym keysymForKey(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Insert: return XK_Insert;
    default: return NoSymbol;
    }
}

} // namespace

std::unique_ptr<KeyEvents> makeX11KeyEvents(Support::UserDefaults &defaults)
{
    const auto name = defaults.stringValue(KeyEvents::hotkeyKey);
    return std::make_unique<X11KeyEvents>(QString(),
                                          name && !name->trimmed().isEmpty() ? name->trimmed() : KeyEvents::defaultHotkey);
}

X11KeyEvents::X11KeyEvents(QString displayName, QString keysymName, QObject *parent)
    : KeyEvents(parent), m_displayName(std::move(displayName)), m_keysymName(std::move(keysymName))
{
}

X11KeyEvents::~X11KeyEvents()
{
    destroy();
    if (m_display) {
        const bool lost = m_lost || X11::isLost(m_display);
        X11::releaseConnection(m_display);
        if (!lost)
            XCloseDisplay(m_display);
    }
}

QString X11KeyEvents::holdKeyLegend() const
{
    return legendForKeysym(m_keysymName);
}

bool X11KeyEvents::ensureDisplay()
{
    if (m_display && !m_lost && !X11::isLost(m_display))
        return true;
    if (m_display) {
        // A connection whose server went away is never touched again.
        X11::releaseConnection(m_display);
        delete m_notifier;
        m_notifier = nullptr;
        m_display = nullptr;
    }
    X11::installErrorHandler();
    const QByteArray name = m_displayName.toLocal8Bit();
    m_display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!m_display)
        return false;
    m_lost = false;
    QPointer<X11KeyEvents> self(this);
    X11::adoptConnection(m_display, [self] { if (self) self->drain(); });
    int event = 0, error = 0;
    if (!XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error))
        m_xiOpcode = -1;
    int major = 0, minor = 0;
    m_hasXTest = XTestQueryExtension(m_display, &event, &error, &major, &minor);
    // Held keys repeat as presses only, so a taken Tab's grab lasts until its real release.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(m_display, True, &supported);
    m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11KeyEvents::drain);
    XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
    XFlush(m_display);
    return true;
}

KeyEvents::Creation X11KeyEvents::create(bool)
{
    destroy();
    m_failure.clear();
    if (!ensureDisplay()) {
        m_failure = QStringLiteral("no_display");
        return Creation::failed;
    }
    int major = 2, minor = 2;
    if (m_xiOpcode < 0 || XIQueryVersion(m_display, &major, &minor) != Success) {
        m_failure = QStringLiteral("no_xinput2");
        return Creation::failed;
    }
    const QByteArray keysymName = m_keysymName.toLatin1();
    const KeySym hold = XStringToKeysym(keysymName.constData());
    m_holdKeycodes.clear();
    if (hold != NoSymbol) {
        int minCode = 0, maxCode = 0;
        XDisplayKeycodes(m_display, &minCode, &maxCode);
        for (int code = minCode; code <= maxCode; ++code)
            if (XkbKeycodeToKeysym(m_display, KeyCode(code), 0, 0) == hold)
                m_holdKeycodes.insert(code);
    }
    if (m_holdKeycodes.isEmpty()) {
        m_failure = QStringLiteral("unknown_key");
        return Creation::failed;
    }
    m_tabKeycode = XKeysymToKeycode(m_display, XK_Tab);
    m_modifierOfKeycode.clear();
    m_heldModifierKeys.clear();

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    X11::ErrorTrap trap(m_display);
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    if (trap.failed()) {
        m_failure = QStringLiteral("select_failed");
        return Creation::failed;
    }
    m_active = true;
    m_activePidValid = false;
    return Creation::created;
}

void X11KeyEvents::destroy()
{
    if (m_tabPid)
        setTabInterception(std::nullopt);
    if (m_active && m_display && !m_lost && !X11::isLost(m_display)) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        X11::ErrorTrap trap(m_display);
        XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
        trap.failed();
    }
    m_active = false;
}

void X11KeyEvents::grabTab(bool grab)
{
    if (!m_display || m_lost || X11::isLost(m_display) || !m_tabKeycode)
        return;
    const Window root = DefaultRootWindow(m_display);
    X11::ErrorTrap trap(m_display);
    for (unsigned int extra : lockMasks) {
        if (grab)
            XGrabKey(m_display, m_tabKeycode, extra, root, False, GrabModeAsync, GrabModeSync);
        else
            XUngrabKey(m_display, m_tabKeycode, extra, root);
    }
    if (trap.failed() && grab)
        qCWarning(lcX11Keys, "tab-grab-failed");
}

bool X11KeyEvents::setTabInterception(std::optional<qint64> pid)
{
    if (m_tabPid)
        grabTab(false);
    m_tabPid.reset();
    if (!pid || !m_active)
        return false;
    X11::ErrorTrap trap(m_display);
    grabTab(true);
    if (trap.failed()) {
        // Another client holds Tab: take nothing.
        grabTab(false);
        return false;
    }
    m_tabPid = pid;
    return true;
}

bool X11KeyEvents::canPostKeys() const
{
    return const_cast<X11KeyEvents *>(this)->ensureDisplay() && m_hasXTest;
}

bool X11KeyEvents::postChord(const KeyChord &chord, std::chrono::milliseconds keyGap)
{
    if (!canPostKeys())
        return false;
    const KeySym sym = keysymForKey(chord.key);
    const KeyCode key = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
    if (!key)
        return false;
    QList<KeyCode> modifiers;
    const std::pair<Qt::KeyboardModifier, KeySym> table[] = {{Qt::ControlModifier, XK_Control_L},
                                                             {Qt::ShiftModifier, XK_Shift_L},
                                                             {Qt::AltModifier, XK_Alt_L},
                                                             {Qt::MetaModifier, XK_Super_L}};
    for (const auto &[modifier, keysym] : table) {
        if (!(chord.modifiers & modifier))
            continue;
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        if (!code)
            return false;
        modifiers.append(code);
    }
    X11::ErrorTrap trap(m_display);
    for (KeyCode code : modifiers)
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, key, True, CurrentTime);
    XFlush(m_display);
    std::this_thread::sleep_for(keyGap);
    XTestFakeKeyEvent(m_display, key, False, CurrentTime);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    XFlush(m_display);
    return !trap.failed();
}

Qt::KeyboardModifiers X11KeyEvents::modifierOf(int keycode)
{
    if (const auto it = m_modifierOfKeycode.constFind(keycode); it != m_modifierOfKeycode.constEnd())
        return *it;
    Qt::KeyboardModifiers modifier;
    switch (XkbKeycodeToKeysym(m_display, KeyCode(keycode), 0, 0)) {
    case XK_Shift_L: case XK_Shift_R: modifier = Qt::ShiftModifier; break;
    case XK_Control_L: case XK_Control_R: modifier = Qt::ControlModifier; break;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: case XK_ISO_Level3_Shift:
        modifier = Qt::AltModifier; break;
    case XK_Super_L: case XK_Super_R: case XK_Hyper_L: case XK_Hyper_R: modifier = Qt::MetaModifier; break;
    default: break;
    }
    m_modifierOfKeycode.insert(keycode, modifier);
    return modifier;
}

std::optional<qint64> X11KeyEvents::activePid()
{
    if (!m_activePidValid) {
        m_cachedActivePid.reset();
        if (const auto window = X11::activeWindow(m_display))
            if (const auto client = X11::clientWindow(m_display, *window))
                m_cachedActivePid = X11::windowPid(m_display, *client);
        m_activePidValid = true;
    }
    return m_cachedActivePid;
}

void X11KeyEvents::connectionLost()
{
    if (m_lost)
        return;
    m_lost = true;
    m_active = false;
    m_tabPid.reset();
    if (m_notifier)
        m_notifier->setEnabled(false);
    qCWarning(lcX11Keys, "display-connection-lost");
    if (sink().lost)
        sink().lost(QStringLiteral("connection_lost"));
}

void X11KeyEvents::drain()
{
    if (!m_display || m_lost)
        return;
    // A server that went away shows as the exit handler's mark after any
    // read; the connection is then never used again.
    QPointer<X11KeyEvents> self(this);
    while (self && m_display && !m_lost && !X11::isLost(m_display) && XPending(m_display) > 0
           && !X11::isLost(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == PropertyNotify) {
            m_activePidValid = false;
            continue;
        }
        if ((event.type == KeyPress || event.type == KeyRelease) && int(event.xkey.keycode) == m_tabKeycode) {
            // A grabbed Tab: the keyboard is frozen until we let it go on.
            const bool down = event.type == KeyPress;
            bool swallow = false;
            if (m_tabPid && down && activePid() != m_tabPid) {
                swallow = false; // Tab for another process: never ours to take
            } else if (m_tabPid && sink().tab) {
                Press press{true, {}, false, activePid()};
                if (event.xkey.state & ShiftMask) press.modifiers |= Qt::ShiftModifier;
                if (event.xkey.state & ControlMask) press.modifiers |= Qt::ControlModifier;
                if (event.xkey.state & Mod1Mask) press.modifiers |= Qt::AltModifier;
                if (event.xkey.state & Mod4Mask) press.modifiers |= Qt::MetaModifier;
                swallow = sink().tab(press, down);
            }
            if (!self || !m_display || m_lost)
                return;
            XAllowEvents(m_display, swallow ? AsyncKeyboard : ReplayKeyboard, event.xkey.time);
            XFlush(m_display);
            continue;
        }
        if (event.type != GenericEvent || event.xcookie.extension != m_xiOpcode || !m_active)
            continue;
        if (!XGetEventData(m_display, &event.xcookie))
            continue;
        const auto *raw = static_cast<const XIRawEvent *>(event.xcookie.data);
        const int evtype = event.xcookie.evtype;
        const int detail = raw->detail;
        const bool repeat = raw->flags & XIKeyRepeat;
        XFreeEventData(m_display, &event.xcookie);

        if (evtype == XI_RawButtonPress) {
            if (detail == 1 && sink().leftMouseDown)
                sink().leftMouseDown();
            continue;
        }
        const bool down = evtype == XI_RawKeyPress;
        if (m_holdKeycodes.contains(detail)) {
            if (sink().holdKey)
                sink().holdKey(down);
            continue;
        }
        const Qt::KeyboardModifiers modifier = modifierOf(detail);
        if (modifier) {
            if (down)
                m_heldModifierKeys.insert(detail, 1);
            else
                m_heldModifierKeys.remove(detail);
            continue;
        }
        if (!down || !sink().keyDown)
            continue;
        Press press;
        press.isTab = detail == m_tabKeycode;
        press.autoRepeat = repeat;
        for (auto it = m_heldModifierKeys.constBegin(); it != m_heldModifierKeys.constEnd(); ++it)
            press.modifiers |= modifierOf(it.key());
        press.targetPid = activePid();
        sink().keyDown(press);
    }
    if (self && m_display && !m_lost && X11::isLost(m_display))
        connectionLost();
}

} // namespace Platform
