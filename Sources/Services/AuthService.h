#pragma once
// The owner of the session token that every backend request carries. Each
// installation first gets an anonymous session bound to a device id kept in
// the keychain; signing in upgrades it to a linked session. The token lives in
// memory and in the keychain; the operations fold every failure into an
// absent or false result and never report anything else.
//
// Keychain items (service "com.larkspur.vellum.auth"): "session" (the bearer
// token), "account-linked" ("1" once an account is linked), "device-id" (a
// lower-case UUID, made once, kept across sign-out).
//
// Runs on the main thread. Its steps between network waits are atomic
// against each other, like an actor's: concurrent lookups never make two
// device ids.

#include "Sources/Services/AsyncLock.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QCoroTask>
#include <memory>
#include <optional>

namespace Platform {
class Keychain;
}

class AuthService : public QObject {
    Q_OBJECT
public:
    static inline const QString keychainService = QStringLiteral("com.larkspur.vellum.auth");
    static inline const QString sessionAccount = QStringLiteral("session");
    static inline const QString linkedAccount = QStringLiteral("account-linked");
    static inline const QString deviceIDAccount = QStringLiteral("device-id");
    // User-defaults keys of the account service, read by the linked-account test.
    static inline const QString accountSignedInKey = QStringLiteral("accountSignedIn");
    static inline const QString accountEmailKey = QStringLiteral("accountEmail");

    // `keychain` null: the shared keychain at each use.
    explicit AuthService(Platform::Keychain *keychain = nullptr, QObject *parent = nullptr);
    ~AuthService() override;

    // The process-wide instance.
    static AuthService &shared();
    // Tests: replaces the shared instance with a fresh one (no cached token).
    static void resetShared();

    // The token for the next request: the cached one, else the stored one,
    // else, when no account is linked, a new anonymous session's.
    QCoro::Task<std::optional<QString>> bearer();
    // The same lookup; the upgrades send the current session along with it.
    QCoro::Task<std::optional<QString>> sessionToken();
    // After the backend rejected the token: forgets it and, when no account
    // is linked, makes a new anonymous session.
    QCoro::Task<std::optional<QString>> refreshSession();

    QCoro::Task<bool> upgradeWithApple(QString identityToken);
    // The account's address (empty when the backend gave none), or absent.
    QCoro::Task<std::optional<QString>> upgradeWithGoogle(QString idToken);
    QCoro::Task<bool> requestEmailCode(QString email);
    // The backend's address, else `email`; absent on failure.
    QCoro::Task<std::optional<QString>> upgradeWithEmail(QString email, QString code);
    // Forgets the session and the link (the account-linked defaults go first,
    // so a lookup during the request cannot link again), then makes a new
    // anonymous session under the same device id.
    QCoro::Task<void> signOut();

private:
    enum class Link { Linked, NotLinked, Unknown };
    enum class Nulls { Refused, Allowed };

    Platform::Keychain &keychain() const;
    QCoro::Task<std::optional<QString>> lookup();
    QCoro::Task<Link> linkState();
    QCoro::Task<std::optional<QString>> establishSession();
    QCoro::Task<std::optional<QJsonObject>> upgrade(QString path, double timeoutSeconds, QJsonObject body, Nulls nulls);
    QCoro::Task<void> storeSession(QString token, bool linked);

    Platform::Keychain *m_keychain = nullptr;
    std::optional<QString> m_cachedToken;
    AsyncLock m_lock;
};
