#include "Sources/Services/AccountService.h"

#include "APPKit/Auth/Pkce.h"
#include "APPKit/Support/Text.h"
#include "APPKit/Support/UserDefaults.h"
#include "Sources/App/AppConfig.h"
#include "Sources/Services/Analytics.h"
#include "Sources/Services/AuthService.h"
#include "Sources/Services/BackendHTTP.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrlQuery>

namespace {

const QString appleFailed = QStringLiteral("Apple sign-in didn't complete");
const QString googleFailed = QStringLiteral("Google sign-in didn't complete");

using Pairs = QList<QPair<QString, QString>>;

// "k=v&k=v" with every key and value percent-encoded, so no value can add
// or change a field, in a query or a form body alike.
QByteArray formEncoded(const Pairs &pairs)
{
    QByteArray out;
    for (const auto &[key, value] : pairs) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

QUrl withQuery(QUrl url, const Pairs &pairs)
{
    url.setQuery(QString::fromLatin1(formEncoded(pairs)), QUrl::StrictMode);
    return url;
}

// The value of the first item named `name`; nothing when it is missing or empty.
std::optional<QString> firstItem(const QUrl &url, const QString &name)
{
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &[key, value] : items) {
        if (key == name)
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    }
    return std::nullopt;
}

void recordSignIn(const QString &method, const QString &outcome)
{
    Analytics::capture(QStringLiteral("sign_in"), {{QStringLiteral("method"), method}, {QStringLiteral("outcome"), outcome}});
}

std::optional<QString> appleRedirect()
{
    const auto host = AppConfig::websiteHost();
    if (!host)
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(*host);
    url.setPath(QStringLiteral("/api/auth/apple/callback"));
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url.toString();
}

} // namespace

AccountService::AccountService(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    const Support::UserDefaults &store = defaults();
    if (store.hasStoredValue(emailKey)) {
        const QString email = store.stringValue(emailKey).value_or(QString());
        m_state = AccountState::signedIn(email.isEmpty() ? std::nullopt : std::optional<QString>(email));
    } else if (store.boolValue(signedInKey)) {
        m_state = AccountState::signedIn(std::nullopt);
    }
}

bool AccountService::appleConfigured()
{
    return AppConfig::appleServicesID().has_value() && appleRedirect().has_value();
}

bool AccountService::googleConfigured()
{
    return AppConfig::googleClientID().has_value();
}

AuthService &AccountService::auth() const
{
    return m_environment.auth ? *m_environment.auth : AuthService::shared();
}

Platform::WebAuthSession &AccountService::webAuth() const
{
    return m_environment.webAuth ? *m_environment.webAuth : Platform::WebAuthSession::shared();
}

Support::UserDefaults &AccountService::defaults() const
{
    return m_environment.defaults ? *m_environment.defaults : Support::UserDefaults::standard();
}

void AccountService::setState(const AccountState &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void AccountService::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void AccountService::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void AccountService::setEmailFlow(const EmailFlow &flow)
{
    if (m_emailFlow == flow)
        return;
    m_emailFlow = flow;
    emit emailFlowChanged();
}

void AccountService::markSignedIn(const std::optional<QString> &email)
{
    defaults().setValue(signedInKey, true);
    defaults().setValue(emailKey, email.value_or(QString()));
    setState(AccountState::signedIn(email));
    onAccountChanged();
}

void AccountService::cancelBrowserSignIn()
{
    webAuth().cancel();
}

QCoro::Task<void> AccountService::signInWithApple()
{
    const QString method = QStringLiteral("apple");
    recordSignIn(method, QStringLiteral("attempted"));
    setBusy(true);
    setLastError(std::nullopt);

    const auto servicesID = AppConfig::appleServicesID();
    const auto redirect = appleRedirect();
    const auto state = Pkce::randomURLSafe();
    if (!servicesID || !redirect) {
        setLastError(QStringLiteral("Apple sign-in isn't configured in this build"));
        recordSignIn(method, QStringLiteral("not_configured"));
        setBusy(false);
        co_return;
    }
    if (!state) {
        setLastError(appleFailed);
        recordSignIn(method, QStringLiteral("failed"));
        Analytics::failure(QStringLiteral("apple_signin_failed"), QStringLiteral("no random state"));
        setBusy(false);
        co_return;
    }

    const QUrl url = withQuery(m_environment.endpoints.appleAuthorize,
                               {{"client_id", *servicesID},
                                {"redirect_uri", *redirect},
                                {"response_type", "code id_token"},
                                {"response_mode", "form_post"},
                                {"scope", "email"},
                                {"state", *state}});
    QPointer<AccountService> self(this);
    const Platform::WebAuthResult result = co_await webAuth().authenticate(url, callbackScheme);
    if (!self)
        co_return;

    if (result.status == Platform::WebAuthResult::Status::cancelled) {
        recordSignIn(method, QStringLiteral("cancelled"));
        setBusy(false);
        co_return;
    }
    if (result.status == Platform::WebAuthResult::Status::failed) {
        setLastError(appleFailed);
        recordSignIn(method, QStringLiteral("failed"));
        Analytics::failure(QStringLiteral("apple_signin_failed"), result.error);
        setBusy(false);
        co_return;
    }
    // Only the answer to this very request is taken.
    if (firstItem(result.url, QStringLiteral("state")) != state) {
        setLastError(appleFailed);
        recordSignIn(method, QStringLiteral("failed"));
        Analytics::failure(QStringLiteral("apple_signin_failed"), QStringLiteral("state mismatch"));
        setBusy(false);
        co_return;
    }
    const auto identityToken = firstItem(result.url, QStringLiteral("id_token"));
    if (!identityToken) {
        setLastError(appleFailed);
        recordSignIn(method, QStringLiteral("failed"));
        setBusy(false);
        co_return;
    }

    const bool upgraded = co_await auth().upgradeWithApple(*identityToken);
    if (!self)
        co_return;
    if (upgraded) {
        markSignedIn(std::nullopt);
        recordSignIn(method, QStringLiteral("succeeded"));
    } else {
        setLastError(appleFailed);
        recordSignIn(method, QStringLiteral("failed"));
    }
    setBusy(false);
}

QCoro::Task<void> AccountService::signInWithGoogle()
{
    const QString method = QStringLiteral("google");
    recordSignIn(method, QStringLiteral("attempted"));
    setBusy(true);
    setLastError(std::nullopt);

    const auto fail = [this, method](const std::optional<QString> &detail) {
        setLastError(googleFailed);
        recordSignIn(method, QStringLiteral("failed"));
        if (detail)
            Analytics::failure(QStringLiteral("google_signin_failed"), *detail);
        setBusy(false);
    };

    const auto clientID = AppConfig::googleClientID();
    if (!clientID) {
        setLastError(QStringLiteral("Google sign-in isn't configured in this build"));
        recordSignIn(method, QStringLiteral("not_configured"));
        setBusy(false);
        co_return;
    }
    const auto verifier = Pkce::randomURLSafe();
    const auto state = Pkce::randomURLSafe();
    if (!verifier || !state) {
        fail(QStringLiteral("no random verifier"));
        co_return;
    }

    const QUrl url = withQuery(m_environment.endpoints.googleAuthorize,
                               {{"client_id", *clientID},
                                {"redirect_uri", googleRedirect},
                                {"response_type", "code"},
                                {"scope", "openid email"},
                                {"code_challenge", Pkce::s256(*verifier)},
                                {"code_challenge_method", "S256"},
                                {"state", *state}});
    QPointer<AccountService> self(this);
    const Platform::WebAuthResult result = co_await webAuth().authenticate(url, callbackScheme);
    if (!self)
        co_return;
    if (result.status == Platform::WebAuthResult::Status::cancelled) {
        fail(QStringLiteral("The sign-in was cancelled."));
        co_return;
    }
    if (result.status == Platform::WebAuthResult::Status::failed) {
        fail(result.error);
        co_return;
    }
    if (firstItem(result.url, QStringLiteral("state")) != state) {
        fail(QStringLiteral("state mismatch"));
        co_return;
    }
    const auto code = firstItem(result.url, QStringLiteral("code"));
    if (!code) {
        fail(std::nullopt);
        co_return;
    }

    // The token exchange: a form body, every value escaped.
    BackendHTTP::Request request;
    request.url = m_environment.endpoints.googleToken;
    request.addHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = formEncoded({{"client_id", *clientID},
                                {"code", *code},
                                {"code_verifier", *verifier},
                                {"grant_type", "authorization_code"},
                                {"redirect_uri", googleRedirect}});
    request.timeoutSeconds = tokenExchangeTimeoutSeconds;
    const BackendHTTP::Outcome outcome = co_await BackendHTTP::send(request);
    if (!self)
        co_return;
    if (const auto *error = std::get_if<URLError>(&outcome)) {
        fail(error->description.isEmpty() ? QStringLiteral("the token exchange failed") : error->description);
        co_return;
    }
    // The status is not examined: the body tells.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(std::get<BackendHTTP::Answer>(outcome).body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        fail(QStringLiteral("the token answer is not a JSON object"));
        co_return;
    }
    const QJsonValue idToken = document.object().value(QStringLiteral("id_token"));
    if (!idToken.isUndefined() && !idToken.isNull() && !idToken.isString()) {
        fail(QStringLiteral("the token answer's id_token is not a text"));
        co_return;
    }
    if (!idToken.isString()) {
        fail(std::nullopt);
        co_return;
    }

    const std::optional<QString> email = co_await auth().upgradeWithGoogle(idToken.toString());
    if (!self)
        co_return;
    if (email) {
        markSignedIn(*email);
        recordSignIn(method, QStringLiteral("succeeded"));
    } else {
        setLastError(googleFailed);
        recordSignIn(method, QStringLiteral("failed"));
    }
    setBusy(false);
}

QCoro::Task<void> AccountService::requestCode(QString typedAddress)
{
    const QString method = QStringLiteral("email");
    const QString address = Support::Text::lowercased(Support::Text::trimmedWhitespaceAndNewlines(typedAddress));
    if (!address.contains(QLatin1Char('@')) || !address.contains(QLatin1Char('.')) || address.startsWith(QLatin1Char('@'))) {
        setLastError(QStringLiteral("That doesn't look like an email address"));
        recordSignIn(method, QStringLiteral("invalid_input"));
        co_return;
    }
    setBusy(true);
    setLastError(std::nullopt);
    setEmailFlow(EmailFlow::sending());
    recordSignIn(method, QStringLiteral("code_requested"));

    QPointer<AccountService> self(this);
    const bool sent = co_await auth().requestEmailCode(address);
    if (!self)
        co_return;
    if (sent) {
        setEmailFlow(EmailFlow::codeSent(address));
        recordSignIn(method, QStringLiteral("code_sent"));
    } else {
        setEmailFlow(EmailFlow::idle());
        setLastError(QStringLiteral("Couldn't send the code — check your connection and try again"));
        recordSignIn(method, QStringLiteral("code_failed"));
    }
    setBusy(false);
}

QCoro::Task<void> AccountService::submitCode(QString code)
{
    if (m_emailFlow.step != EmailFlow::Step::codeSent)
        co_return;
    const QString address = m_emailFlow.email;
    setBusy(true);
    setLastError(std::nullopt);
    setEmailFlow(EmailFlow::verifying(address));

    QPointer<AccountService> self(this);
    const std::optional<QString> email = co_await auth().upgradeWithEmail(address, code);
    if (!self)
        co_return;
    if (email) {
        setEmailFlow(EmailFlow::idle());
        markSignedIn(*email);
        recordSignIn(QStringLiteral("email"), QStringLiteral("succeeded"));
    } else {
        setEmailFlow(EmailFlow::codeSent(address));
        setLastError(QStringLiteral("That code didn't work — check it, or send a new one"));
        recordSignIn(QStringLiteral("email"), QStringLiteral("verify_failed"));
    }
    setBusy(false);
}

QCoro::Task<void> AccountService::signOut()
{
    setBusy(true);
    // The account-linked defaults go before the request, so a token lookup
    // meanwhile can't mark the account as linked again.
    defaults().remove(signedInKey);
    defaults().remove(emailKey);
    QPointer<AccountService> self(this);
    co_await auth().signOut();
    if (!self)
        co_return;
    setState(AccountState::anonymous());
    setLastError(std::nullopt);
    onAccountChanged();
    setBusy(false);
}
