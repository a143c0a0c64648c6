#include "Platform/Linux/PortalKeyEvents.h"

#include "APPKit/Support/UserDefaults.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>

#include <thread>

Q_LOGGING_CATEGORY(lcPortalKeys, "com.larkspur.vellum.mac.hotkey-tap")

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString remoteInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)
Q_DECLARE_METATYPE(QList<PortalShortcut>)

namespace Platform {

namespace {

void registerTypes()
{
    static const bool done = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(done);
}

// Receives one Request's Response and hands it on once.
class PendingRequest : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(uint, const QVariantMap &)>;
    PendingRequest(QDBusConnection bus, Done done, QObject *parent)
        : QObject(parent), m_bus(std::move(bus)), m_done(std::move(done)) {}
    void watch(const QString &path)
    {
        if (m_paths.contains(path))
            return;
        m_paths.append(path);
        m_bus.connect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap)));
    }
    void fail() { deliver(2, {}); }

public slots:
    void onResponse(uint response, const QVariantMap &results) { deliver(response, results); }

private:
    void deliver(uint response, const QVariantMap &results)
    {
        if (!m_done)
            return;
        for (const QString &path : std::as_const(m_paths))
            m_bus.disconnect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap)));
        auto done = std::move(m_done);
        m_done = nullptr;
        deleteLater();
        done(response, results);
    }

    QDBusConnection m_bus;
    Done m_done;
    QStringList m_paths;
};

// A session handle as portals send it: a string (some send an object path).
QString sessionHandle(const QVariantMap &results)
{
    const QVariant value = results.value(QStringLiteral("session_handle"));
    if (value.canConvert<QDBusObjectPath>() && value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

std::optional<quint32> keysymForKey(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return quint32('0' + (key - Qt::Key_0));
    switch (key) {
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Insert: return 0xff63;
    default: return std::nullopt;
    }
}

} // namespace

std::unique_ptr<KeyEvents> makePortalKeyEvents(Support::UserDefaults &defaults)
{
    return std::make_unique<PortalKeyEvents>(defaults);
}

PortalKeyEvents::PortalKeyEvents(Support::UserDefaults &defaults, QDBusConnection bus, QObject *parent)
    : KeyEvents(parent), m_defaults(defaults), m_bus(std::move(bus))
{
    registerTypes();
    // A portal that goes away takes its sessions with it.
    auto *watcher = new QDBusServiceWatcher(portalService, m_bus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        m_remoteStarted = false;
        m_remoteSession.clear();
        onSessionClosed({});
    });
}

PortalKeyEvents::~PortalKeyEvents()
{
    destroy();
}

QString PortalKeyEvents::holdKeyLegend() const
{
    return m_legend.isEmpty() ? QStringLiteral("your shortcut") : m_legend;
}

QString PortalKeyEvents::token()
{
    return QStringLiteral("crayoned%1_%2").arg(++m_tokens).arg(QRandomGenerator::global()->generate());
}

void PortalKeyEvents::request(const QString &interface, const QString &method, QList<QVariant> arguments,
                              QVariantMap options, Done done)
{
    const QString handleToken = token();
    options.insert(QStringLiteral("handle_token"), handleToken);
    arguments.append(options);

    auto *pending = new PendingRequest(m_bus, std::move(done), this);
    // Listen before calling, on the path the portal will use, so that a
    // quick answer is never missed.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    pending->watch(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, handleToken));

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, interface, method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), pending);
    QPointer<PendingRequest> guard(pending);
    connect(watcher, &QDBusPendingCallWatcher::finished, pending, [guard, method](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        w->deleteLater();
        if (!guard)
            return;
        if (reply.isError()) {
            qCWarning(lcPortalKeys) << "portal call failed:" << method << reply.error().name();
            guard->fail();
            return;
        }
        guard->watch(reply.value().path());
    });
}

KeyEvents::Creation PortalKeyEvents::create(bool prompting)
{
    destroy();
    m_failure.clear();
    m_prompting = prompting;
    if (!m_bus.isConnected()) {
        m_failure = QStringLiteral("no_session_bus");
        return Creation::failed;
    }
    const quint64 generation = ++m_generation;
    QPointer<PortalKeyEvents> self(this);
    request(shortcutsInterface, QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), token()}},
            [self, generation](uint response, const QVariantMap &results) {
                if (!self || generation != self->m_generation)
                    return;
                const QString session = sessionHandle(results);
                if (response != 0 || session.isEmpty()) {
                    self->finish(false, QStringLiteral("session_refused"));
                    return;
                }
                self->m_session = session;
                self->m_bus.connect(portalService, session, sessionInterface, QStringLiteral("Closed"), self,
                                    SLOT(onSessionClosed(QVariantMap)));
                self->listShortcuts();
            });
    return Creation::pending;
}

void PortalKeyEvents::listShortcuts()
{
    const quint64 generation = m_generation;
    QPointer<PortalKeyEvents> self(this);
    request(shortcutsInterface, QStringLiteral("ListShortcuts"), {QVariant::fromValue(QDBusObjectPath(m_session))}, {},
            [self, generation](uint response, const QVariantMap &results) {
                if (self && generation == self->m_generation)
                    self->shortcutsAnswered(response, results, false);
            });
}

void PortalKeyEvents::bindShortcuts()
{
    const quint64 generation = m_generation;
    QPointer<PortalKeyEvents> self(this);
    const QList<PortalShortcut> shortcuts{
        {shortcutId,
         {{QStringLiteral("description"), QStringLiteral("Hold to talk")},
          {QStringLiteral("preferred_trigger"), QStringLiteral("CTRL_R")}}}};
    request(shortcutsInterface, QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString()}, {},
            [self, generation](uint response, const QVariantMap &results) {
                if (self && generation == self->m_generation)
                    self->shortcutsAnswered(response, results, true);
            });
}

void PortalKeyEvents::shortcutsAnswered(uint response, const QVariantMap &results, bool fromBind)
{
    QList<PortalShortcut> shortcuts;
    if (response == 0) {
        const QVariant value = results.value(QStringLiteral("shortcuts"));
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> shortcuts;
    }
    for (const PortalShortcut &shortcut : std::as_const(shortcuts)) {
        if (shortcut.id != shortcutId)
            continue;
        const QString trigger = shortcut.properties.value(QStringLiteral("trigger_description")).toString().trimmed();
        if (!trigger.isEmpty())
            m_legend = trigger;
        finish(true);
        return;
    }
    if (!fromBind && m_prompting && response == 0) {
        bindShortcuts();
        return;
    }
    finish(false, response != 0 ? QStringLiteral("refused") : QStringLiteral("not_bound"));
}

void PortalKeyEvents::finish(bool created, const QString &failure)
{
    if (!created) {
        closeSession(m_session);
        m_active = false;
        m_failure = failure;
        if (sink().creationFinished)
            sink().creationFinished(false);
        return;
    }
    m_active = true;
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Deactivated"), this,
                  SLOT(onDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    // The keyboard for posting: asked for the first time only by a prompting
    // install; later starts reuse the kept token without asking.
    if (!m_remoteStarted && !m_remoteStarting
        && (m_prompting || m_defaults.stringValue(restoreTokenKey).value_or(QString()).size() > 0))
        startRemoteDesktop();
    if (sink().creationFinished)
        sink().creationFinished(true);
}

void PortalKeyEvents::startRemoteDesktop()
{
    m_remoteStarting = true;
    QPointer<PortalKeyEvents> self(this);
    const QString restoreToken = m_defaults.stringValue(restoreTokenKey).value_or(QString());
    auto failed = [self](const QString &why, bool dropToken) {
        if (!self)
            return;
        qCWarning(lcPortalKeys) << "remote keyboard unavailable:" << why;
        self->m_remoteStarting = false;
        self->closeSession(self->m_remoteSession);
        if (dropToken)
            self->m_defaults.remove(restoreTokenKey);
    };
    request(remoteInterface, QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token()}},
            [self, restoreToken, failed](uint response, const QVariantMap &results) {
                if (!self)
                    return;
                const QString session = sessionHandle(results);
                if (response != 0 || session.isEmpty())
                    return failed(QStringLiteral("session_refused"), false);
                self->m_remoteSession = session;
                QVariantMap select{{QStringLiteral("types"), QVariant::fromValue(uint(1))}, // keyboard
                                   {QStringLiteral("persist_mode"), QVariant::fromValue(uint(2))}};
                if (!restoreToken.isEmpty())
                    select.insert(QStringLiteral("restore_token"), restoreToken);
                self->request(
                    remoteInterface, QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(session))},
                    select, [self, restoreToken, failed](uint response, const QVariantMap &) {
                        if (!self)
                            return;
                        if (response != 0)
                            return failed(QStringLiteral("devices_refused"), !restoreToken.isEmpty());
                        self->request(
                            remoteInterface, QStringLiteral("Start"),
                            {QVariant::fromValue(QDBusObjectPath(self->m_remoteSession)), QString()}, {},
                            [self, restoreToken, failed](uint response, const QVariantMap &results) {
                                if (!self)
                                    return;
                                if (response != 0)
                                    return failed(QStringLiteral("start_refused"), !restoreToken.isEmpty());
                                self->m_remoteStarting = false;
                                self->m_remoteStarted = true;
                                const QString next = results.value(QStringLiteral("restore_token")).toString();
                                if (!next.isEmpty())
                                    self->m_defaults.setValue(restoreTokenKey, next);
                            });
                    });
            });
}

bool PortalKeyEvents::postChord(const KeyChord &chord, std::chrono::milliseconds keyGap)
{
    const auto key = keysymForKey(chord.key);
    if (!m_remoteStarted || !key)
        return false;
    QList<quint32> keys;
    if (chord.modifiers & Qt::ControlModifier) keys.append(0xffe3);
    if (chord.modifiers & Qt::ShiftModifier) keys.append(0xffe1);
    if (chord.modifiers & Qt::AltModifier) keys.append(0xffe9);
    if (chord.modifiers & Qt::MetaModifier) keys.append(0xffeb);
    keys.append(*key);
    auto send = [this](quint32 keysym, bool down) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, remoteInterface,
                                                           QStringLiteral("NotifyKeyboardKeysym"));
        call.setArguments({QVariant::fromValue(QDBusObjectPath(m_remoteSession)), QVariantMap(), int(keysym),
                           uint(down ? 1 : 0)});
        return m_bus.send(call);
    };
    bool ok = true;
    for (quint32 k : keys)
        ok = send(k, true) && ok;
    std::this_thread::sleep_for(keyGap);
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        ok = send(*it, false) && ok;
    return ok;
}

void PortalKeyEvents::closeSession(QString &handle)
{
    if (handle.isEmpty())
        return;
    m_bus.disconnect(portalService, handle, sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QVariantMap)));
    m_bus.send(QDBusMessage::createMethodCall(portalService, handle, sessionInterface, QStringLiteral("Close")));
    handle.clear();
}

void PortalKeyEvents::destroy()
{
    ++m_generation; // answers to earlier requests are dropped
    if (m_active) {
        m_bus.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                         SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        m_bus.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("Deactivated"), this,
                         SLOT(onDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    }
    closeSession(m_session);
    m_active = false;
}

void PortalKeyEvents::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong, const QVariantMap &)
{
    if (m_active && session.path() == m_session && id == shortcutId && sink().holdKey)
        sink().holdKey(true);
}

void PortalKeyEvents::onDeactivated(const QDBusObjectPath &session, const QString &id, qulonglong,
                                    const QVariantMap &)
{
    if (m_active && session.path() == m_session && id == shortcutId && sink().holdKey)
        sink().holdKey(false);
}

void PortalKeyEvents::onSessionClosed(const QVariantMap &)
{
    if (!m_active)
        return;
    qCWarning(lcPortalKeys, "portal-session-closed");
    m_active = false;
    m_session.clear();
    if (sink().lost)
        sink().lost(QStringLiteral("connection_lost"));
}

} // namespace Platform

#include "PortalKeyEvents.moc"
