#pragma once
// A desktop portal for tests, on its own connection to the (private)
// session bus: GlobalShortcuts and RemoteDesktop answering through Request
// objects' Response signals, scriptable refusals, and a record of what was
// asked.

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariantMap>

struct StubShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(StubShortcut)
Q_DECLARE_METATYPE(QList<StubShortcut>)

class StubPortal : public QObject {
    Q_OBJECT
public:
    explicit StubPortal(const QString &connectionName = QStringLiteral("stub-portal"));
    ~StubPortal() override;
    bool isRegistered() const { return m_registered; }
    // Leaves the bus, as a portal that ends.
    void unregister();

    // Script.
    QStringList bound;                             // shortcut ids already bound
    QString trigger = QStringLiteral("Ctrl+Alt+D"); // what the user binds in the dialog
    bool refuseBind = false;
    QString refusedRestoreToken;                   // a kept token the desktop no longer honours
    QString nextRestoreToken = QStringLiteral("token-1");

    // Records.
    int bindDialogs = 0;
    QStringList restoreTokensOffered;
    QList<QPair<int, uint>> keysyms;

    // The desktop's events.
    void activate(const QString &id);
    void deactivate(const QString &id);
    void closeShortcutSession();

    // Called by the adaptors.
    QDBusObjectPath answer(const QDBusMessage &message, const QVariantMap &options, uint response,
                           const QVariantMap &results);
    QString newSession(const QDBusMessage &message, const QVariantMap &options);
    QString shortcutSession;
    QString remoteSession;

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};
