#pragma once
// Key input on Wayland through the desktop portal (session bus):
// GlobalShortcuts for the hold key (shortcut "hold"; Activated is the press,
// Deactivated the release; the user binds the key in the desktop's own
// dialog, which a prompting `create` may open) and RemoteDesktop's keyboard
// to post chords (its restore token kept in the settings, so the desktop
// asks once). Clicks, typing and Tab can't be seen here.

#include "Platform/KeyEvents.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <functional>

namespace Support { class UserDefaults; }

namespace Platform {

class PortalKeyEvents : public KeyEvents {
    Q_OBJECT
public:
    static inline const QString shortcutId = QStringLiteral("hold");

    PortalKeyEvents(Support::UserDefaults &defaults, QDBusConnection bus = QDBusConnection::sessionBus(),
                    QObject *parent = nullptr);
    ~PortalKeyEvents() override;

    Kind kind() const override { return Kind::wayland; }
    Abilities abilities() const override { return {false, false}; }
    Creation create(bool prompting) override;
    void destroy() override;
    bool isActive() const override { return m_active; }
    QString failureDetail() const override { return m_failure; }
    bool setTabInterception(std::optional<qint64>) override { return false; }
    std::optional<qint64> tabInterceptionPid() const override { return std::nullopt; }
    bool canPostKeys() const override { return m_remoteStarted; }
    bool postChord(const KeyChord &chord, std::chrono::milliseconds keyGap) override;
    QString holdKeyLegend() const override;

private slots:
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp, const QVariantMap &options);
    void onDeactivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                       const QVariantMap &options);
    void onSessionClosed(const QVariantMap &details);

private:
    using Done = std::function<void(uint response, const QVariantMap &results)>;
    // Calls a portal method that answers through a Request object's
    // Response signal; `options` is the method's last argument.
    void request(const QString &interface, const QString &method, QList<QVariant> arguments, QVariantMap options,
                 Done done);
    void listShortcuts();
    void bindShortcuts();
    void shortcutsAnswered(uint response, const QVariantMap &results, bool fromBind);
    void finish(bool created, const QString &failure = {});
    void startRemoteDesktop();
    void closeSession(QString &handle);
    QString token();

    Support::UserDefaults &m_defaults;
    QDBusConnection m_bus;
    bool m_active = false;
    bool m_prompting = false;
    quint64 m_generation = 0;
    QString m_failure;
    QString m_session;       // GlobalShortcuts session handle
    QString m_remoteSession; // RemoteDesktop session handle
    bool m_remoteStarted = false;
    bool m_remoteStarting = false;
    QString m_legend;
    int m_tokens = 0;
};

} // namespace Platform
