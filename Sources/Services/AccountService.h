#pragma once
// The account that the shell and the settings show: signed in (with which
// address) or anonymous, whether a sign-in runs, the last problem as one
// sentence, and the step of the e-mail code form. It runs the three ways of
// signing in (Apple and Google in the browser, a code sent by e-mail), hands
// each proven identity to AuthService, remembers the signed-in state in the
// user defaults and announces every change of account through
// `onAccountChanged`.
//
// Both browser flows send a fresh random `state` and accept only a callback
// that carries exactly that value back. Identity tokens, codes and verifiers
// are never logged.
//
// Main thread only. The flows never fail as such: their outcomes show in the
// observable fields and as "sign_in" analytics events.

#include "Platform/WebAuthSession.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class AuthService;

namespace Support {
class UserDefaults;
}

struct AccountState {
    enum class Kind { signedIn, anonymous };
    Kind kind = Kind::anonymous;
    std::optional<QString> email; // of a signed-in account, when known

    static AccountState signedIn(std::optional<QString> email) { return {Kind::signedIn, std::move(email)}; }
    static AccountState anonymous() { return {Kind::anonymous, std::nullopt}; }
    bool isSignedIn() const { return kind == Kind::signedIn; }
    friend bool operator==(const AccountState &, const AccountState &) = default;
};

struct EmailFlow {
    enum class Step { idle, sending, codeSent, verifying };
    Step step = Step::idle;
    QString email; // of codeSent and verifying

    static EmailFlow idle() { return {Step::idle, {}}; }
    static EmailFlow sending() { return {Step::sending, {}}; }
    static EmailFlow codeSent(QString email) { return {Step::codeSent, std::move(email)}; }
    static EmailFlow verifying(QString email) { return {Step::verifying, std::move(email)}; }
    friend bool operator==(const EmailFlow &, const EmailFlow &) = default;
};

// The identity providers' addresses.
struct AccountEndpoints {
    QUrl appleAuthorize = QUrl(QStringLiteral("https://appleid.apple.com/auth/authorize"));
    QUrl googleAuthorize = QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
    QUrl googleToken = QUrl(QStringLiteral("https://oauth2.googleapis.com/token"));
};

// What the service reaches outside itself; every member has a live default.
struct AccountServiceEnvironment {
    AuthService *auth = nullptr;                    // AuthService::shared() when null
    Platform::WebAuthSession *webAuth = nullptr;    // the shared session when null
    Support::UserDefaults *defaults = nullptr;      // the standard store when null
    AccountEndpoints endpoints;
};

class AccountService : public QObject {
    Q_OBJECT
public:
    using Environment = AccountServiceEnvironment;

    static inline const QString signedInKey = QStringLiteral("accountSignedIn");
    static inline const QString emailKey = QStringLiteral("accountEmail");
    // The scheme the providers send the browser back to.
    static inline const QString callbackScheme = QStringLiteral("com.larkspur.vellum.mac");
    static inline const QString googleRedirect = QStringLiteral("com.larkspur.vellum.mac:/oauth");
    static constexpr double tokenExchangeTimeoutSeconds = 60;

    // The state restored from the user defaults; the keychain is not asked.
    explicit AccountService(Environment environment = {}, QObject *parent = nullptr);

    // "APPAppleServicesID" (and the website host of its callback page), and
    // "APPGoogleClientID", read at each call.
    static bool appleConfigured();
    static bool googleConfigured();

    const AccountState &state() const { return m_state; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    const EmailFlow &emailFlow() const { return m_emailFlow; }
    // The e-mail form may set these itself (back to idle for another address).
    void setLastError(const std::optional<QString> &error);
    void setEmailFlow(const EmailFlow &flow);

    // Called after every successful sign-in and every sign-out, once the
    // state has its new value. Does nothing until the application installs it.
    std::function<void()> onAccountChanged = [] {};

    QCoro::Task<void> signInWithApple();
    QCoro::Task<void> signInWithGoogle();
    QCoro::Task<void> requestCode(QString typedAddress);
    QCoro::Task<void> submitCode(QString code);
    QCoro::Task<void> signOut();

    // Ends a browser sign-in that is waiting for the browser.
    void cancelBrowserSignIn();

signals:
    void stateChanged();
    void busyChanged();
    void lastErrorChanged();
    void emailFlowChanged();

private:
    struct TokenExchange;

    void setState(const AccountState &state);
    void setBusy(bool busy);
    void markSignedIn(const std::optional<QString> &email);
    QCoro::Task<std::optional<QString>> exchangeGoogleCode(QString clientID, QString code, QString verifier);
    AuthService &auth() const;
    Platform::WebAuthSession &webAuth() const;
    Support::UserDefaults &defaults() const;

    Environment m_environment;
    AccountState m_state = AccountState::anonymous();
    bool m_busy = false;
    std::optional<QString> m_lastError;
    EmailFlow m_emailFlow = EmailFlow::idle();
};
