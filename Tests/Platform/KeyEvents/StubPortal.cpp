#include "StubPortal.h"

#include <QDBusMetaType>
#include <QTimer>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

QString escapedSender(const QDBusMessage &message)
{
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return sender;
}

class ShortcutsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
public:
    explicit ShortcutsAdaptor(StubPortal *portal) : QDBusAbstractAdaptor(portal), m_portal(portal) {}

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options, const QDBusMessage &message)
    {
        m_portal->shortcutSession = m_portal->newSession(message, options);
        return m_portal->answer(message, options, 0, {{"session_handle", m_portal->shortcutSession}});
    }
    QDBusObjectPath ListShortcuts(const QDBusObjectPath &, const QVariantMap &options, const QDBusMessage &message)
    {
        return m_portal->answer(message, options, 0, {{"shortcuts", QVariant::fromValue(boundList())}});
    }
    QDBusObjectPath BindShortcuts(const QDBusObjectPath &, const QList<StubShortcut> &shortcuts, const QString &,
                                  const QVariantMap &options, const QDBusMessage &message)
    {
        ++m_portal->bindDialogs;
        if (m_portal->refuseBind)
            return m_portal->answer(message, options, 1, {});
        for (const StubShortcut &s : shortcuts)
            if (!m_portal->bound.contains(s.id))
                m_portal->bound.append(s.id);
        return m_portal->answer(message, options, 0, {{"shortcuts", QVariant::fromValue(boundList())}});
    }

private:
    QList<StubShortcut> boundList() const
    {
        QList<StubShortcut> list;
        for (const QString &id : std::as_const(m_portal->bound))
            list.append({id, {{"description", QStringLiteral("Hold to talk")}, {"trigger_description", m_portal->trigger}}});
        return list;
    }
    StubPortal *m_portal;
};

class RemoteAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
public:
    explicit RemoteAdaptor(StubPortal *portal) : QDBusAbstractAdaptor(portal), m_portal(portal) {}

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options, const QDBusMessage &message)
    {
        m_portal->remoteSession = m_portal->newSession(message, options);
        return m_portal->answer(message, options, 0, {{"session_handle", m_portal->remoteSession}});
    }
    QDBusObjectPath SelectDevices(const QDBusObjectPath &, const QVariantMap &options, const QDBusMessage &message)
    {
        const QString token = options.value("restore_token").toString();
        if (!token.isEmpty())
            m_portal->restoreTokensOffered.append(token);
        if (!token.isEmpty() && token == m_portal->refusedRestoreToken)
            return m_portal->answer(message, options, 2, {});
        return m_portal->answer(message, options, 0, {});
    }
    QDBusObjectPath Start(const QDBusObjectPath &, const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        return m_portal->answer(message, options, 0,
                                {{"devices", QVariant::fromValue(uint(1))}, {"restore_token", m_portal->nextRestoreToken}});
    }
    void NotifyKeyboardKeysym(const QDBusObjectPath &, const QVariantMap &, int keysym, uint state)
    {
        m_portal->keysyms.append({keysym, state});
    }

private:
    StubPortal *m_portal;
};

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const StubShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, StubShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

StubPortal::StubPortal(const QString &connectionName)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
{
    qDBusRegisterMetaType<StubShortcut>();
    qDBusRegisterMetaType<QList<StubShortcut>>();
    new ShortcutsAdaptor(this);
    new RemoteAdaptor(this);
    m_registered = m_bus.isConnected() && m_bus.registerObject(path, this) && m_bus.registerService(service);
}

StubPortal::~StubPortal()
{
    unregister();
    QDBusConnection::disconnectFromBus(m_bus.name());
}

void StubPortal::unregister()
{
    if (!m_registered)
        return;
    m_registered = false;
    m_bus.unregisterService(service);
    m_bus.unregisterObject(path);
}

QString StubPortal::newSession(const QDBusMessage &message, const QVariantMap &options)
{
    return QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
        .arg(escapedSender(message), options.value("session_handle_token").toString());
}

QDBusObjectPath StubPortal::answer(const QDBusMessage &message, const QVariantMap &options, uint response,
                                   const QVariantMap &results)
{
    const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                .arg(escapedSender(message), options.value("handle_token").toString());
    QDBusConnection bus = m_bus;
    // After the method's own reply, as a desktop answers once the user is done.
    QTimer::singleShot(0, this, [bus, request, response, results]() mutable {
        QDBusMessage signal =
            QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        bus.send(signal);
    });
    return QDBusObjectPath(request);
}

void StubPortal::activate(const QString &id)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(shortcutSession)) << id << qulonglong(0) << QVariantMap();
    m_bus.send(signal);
}

void StubPortal::deactivate(const QString &id)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                     QStringLiteral("Deactivated"));
    signal << QVariant::fromValue(QDBusObjectPath(shortcutSession)) << id << qulonglong(0) << QVariantMap();
    m_bus.send(signal);
}

void StubPortal::closeShortcutSession()
{
    QDBusMessage signal =
        QDBusMessage::createSignal(shortcutSession, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
    signal << QVariantMap();
    m_bus.send(signal);
}

#include "StubPortal.moc"
