#include "Sources/Services/AuthService.h"

#include "APPKit/Auth/AccountSessionPolicy.h"
#include "APPKit/Support/Json.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/Keychain.h"
#include "Sources/App/AppConfig.h"
#include "Sources/Services/BackendHTTP.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

// Text of a keychain item; none when the bytes are not UTF-8.
std::optional<QString> utf8Text(const QByteArray &data)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The answer's JSON object when it is one whose values are all texts (or,
// where allowed, null).
std::optional<QJsonObject> textObject(const QByteArray &body, bool nullsAllowed)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isString() && !(nullsAllowed && it->isNull()))
            return std::nullopt;
    }
    return object;
}

BackendHTTP::Request jsonRequest(const QUrl &base, const QString &path, double timeoutSeconds,
                                 const QJsonObject &body, const std::optional<QString> &bearer = std::nullopt)
{
    BackendHTTP::Request request;
    request.url = BackendHTTP::endpointURL(base, path);
    request.method = "POST";
    request.addHeader("Content-Type", "application/json");
    if (bearer)
        request.addHeader("Authorization", "Bearer " + bearer->toUtf8());
    request.body = jsonBody(body);
    request.timeoutSeconds = timeoutSeconds;
    return request;
}

const BackendHTTP::Answer *successAnswer(const BackendHTTP::Outcome &outcome)
{
    const auto *answer = std::get_if<BackendHTTP::Answer>(&outcome);
    return answer && answer->status == 200 ? answer : nullptr;
}

AuthService *&sharedInstance()
{
    static AuthService *instance = nullptr;
    return instance;
}

} // namespace

AuthService::AuthService(Platform::Keychain *keychain, QObject *parent)
    : QObject(parent)
    , m_keychain(keychain)
{
}

AuthService::~AuthService() = default;

AuthService &AuthService::shared()
{
    if (!sharedInstance())
        sharedInstance() = new AuthService(nullptr, QCoreApplication::instance());
    return *sharedInstance();
}

void AuthService::resetShared()
{
    // The old instance may still have work in flight; it goes with the
    // application object.
    sharedInstance() = nullptr;
}

Platform::Keychain &AuthService::keychain() const
{
    return m_keychain ? *m_keychain : Platform::Keychain::shared();
}

QCoro::Task<std::optional<QString>> AuthService::bearer()
{
    co_return co_await lookup();
}

QCoro::Task<std::optional<QString>> AuthService::sessionToken()
{
    co_return co_await lookup();
}

QCoro::Task<std::optional<QString>> AuthService::lookup()
{
    auto hold = co_await m_lock.acquire();
    // A copy: QCoro's promise moves from an lvalue handed to co_return.
    if (m_cachedToken)
        co_return std::optional<QString>(m_cachedToken);
    const auto stored = co_await keychain().read(keychainService, sessionAccount);
    if (stored.isFailed())
        co_return std::nullopt; // unknown whether a session exists: make none
    if (stored.isFound()) {
        if (auto token = utf8Text(stored.data)) {
            m_cachedToken = token;
            co_return token;
        }
    }
    const Link link = co_await linkState();
    hold.release();
    // A marker that couldn't be read may mean a linked account.
    if (!AccountSessionPolicy::mayEstablishAnonymous(link != Link::NotLinked))
        co_return std::nullopt;
    co_return co_await establishSession();
}

QCoro::Task<AuthService::Link> AuthService::linkState()
{
    // Called while holding the lock.
    const auto marker = co_await keychain().read(keychainService, linkedAccount);
    if (marker.isFailed())
        co_return Link::Unknown;
    if (marker.isFound() && marker.data == "1")
        co_return Link::Linked;
    auto &defaults = Support::UserDefaults::standard();
    const bool signedIn = defaults.boolValue(accountSignedInKey);
    const bool hasEmail = !defaults.stringValue(accountEmailKey).value_or(QString()).isEmpty();
    if (!signedIn && !hasEmail)
        co_return Link::NotLinked;
    // An account linked before the marker existed: record it in the keychain.
    co_await keychain().write(keychainService, linkedAccount, "1");
    co_return Link::Linked;
}

QCoro::Task<std::optional<QString>> AuthService::establishSession()
{
    const auto base = AppConfig::apiBaseURL();
    if (!base)
        co_return std::nullopt;

    QString deviceID;
    {
        auto hold = co_await m_lock.acquire();
        const auto stored = co_await keychain().read(keychainService, deviceIDAccount);
        if (stored.isFailed())
            co_return std::nullopt; // never replace an id that could not be read
        if (stored.isFound())
            deviceID = utf8Text(stored.data).value_or(QString());
        if (deviceID.isEmpty()) {
            deviceID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
            const auto written = co_await keychain().write(keychainService, deviceIDAccount, deviceID.toUtf8());
            if (!written.ok)
                co_return std::nullopt; // an id that is not kept would change at every launch
        }
    }

    const auto outcome = co_await BackendHTTP::send(
        jsonRequest(*base, u"api/auth/anonymous"_s, 8, BackendHTTP::fields(u"deviceID"_s, deviceID)));
    const auto *answer = successAnswer(outcome);
    if (!answer)
        co_return std::nullopt;
    const auto object = textObject(answer->body, false);
    if (!object || !object->contains(u"token"_s))
        co_return std::nullopt;
    const QString token = object->value(u"token"_s).toString();
    co_await storeSession(token, false);
    co_return token;
}

QCoro::Task<void> AuthService::storeSession(QString token, bool linked)
{
    auto hold = co_await m_lock.acquire();
    co_await keychain().write(keychainService, sessionAccount, token.toUtf8());
    if (linked)
        co_await keychain().write(keychainService, linkedAccount, "1");
    m_cachedToken = token;
}

QCoro::Task<std::optional<QString>> AuthService::refreshSession()
{
    Link link;
    {
        auto hold = co_await m_lock.acquire();
        m_cachedToken.reset();
        co_await keychain().remove(keychainService, sessionAccount);
        link = co_await linkState();
    }
    if (!AccountSessionPolicy::mayEstablishAnonymous(link != Link::NotLinked))
        co_return std::nullopt; // a linked session is never replaced by an anonymous one
    co_return co_await establishSession();
}

QCoro::Task<std::optional<QJsonObject>> AuthService::upgrade(QString path, double timeoutSeconds, QJsonObject body, Nulls nulls)
{
    const auto base = AppConfig::apiBaseURL();
    if (!base)
        co_return std::nullopt;
    const auto current = co_await sessionToken();
    const auto outcome = co_await BackendHTTP::send(jsonRequest(*base, path, timeoutSeconds, body, current));
    const auto *answer = successAnswer(outcome);
    if (!answer)
        co_return std::nullopt;
    const auto object = textObject(answer->body, nulls == Nulls::Allowed);
    if (!object || !object->value(u"token"_s).isString())
        co_return std::nullopt;
    co_await storeSession(object->value(u"token"_s).toString(), true);
    co_return object;
}

QCoro::Task<bool> AuthService::upgradeWithApple(QString identityToken)
{
    const auto answer = co_await upgrade(u"api/auth/apple"_s, 10,
                                         BackendHTTP::fields(u"identityToken"_s, identityToken), Nulls::Refused);
    co_return answer.has_value();
}

QCoro::Task<std::optional<QString>> AuthService::upgradeWithGoogle(QString idToken)
{
    const auto answer = co_await upgrade(u"api/auth/google"_s, 15,
                                         BackendHTTP::fields(u"idToken"_s, idToken), Nulls::Allowed);
    if (!answer)
        co_return std::nullopt;
    const QJsonValue email = answer->value(u"email"_s);
    co_return email.isString() ? email.toString() : QString();
}

QCoro::Task<bool> AuthService::requestEmailCode(QString email)
{
    const auto base = AppConfig::apiBaseURL();
    if (!base)
        co_return false;
    const auto outcome = co_await BackendHTTP::send(
        jsonRequest(*base, u"api/auth/email/request"_s, 15, BackendHTTP::fields(u"email"_s, email)));
    co_return successAnswer(outcome) != nullptr;
}

QCoro::Task<std::optional<QString>> AuthService::upgradeWithEmail(QString email, QString code)
{
    const auto answer = co_await upgrade(u"api/auth/email/verify"_s, 15,
                                         BackendHTTP::fields(u"email"_s, email, u"code"_s, code),
                                         Nulls::Allowed);
    if (!answer)
        co_return std::nullopt;
    const QJsonValue backendEmail = answer->value(u"email"_s);
    co_return backendEmail.isString() ? backendEmail.toString() : email;
}

QCoro::Task<void> AuthService::signOut()
{
    {
        auto hold = co_await m_lock.acquire();
        m_cachedToken.reset();
        co_await keychain().remove(keychainService, sessionAccount);
        co_await keychain().remove(keychainService, linkedAccount);
        // Gone before the request below, so a lookup meanwhile cannot mark
        // the account as linked again.
        auto &defaults = Support::UserDefaults::standard();
        defaults.remove(accountSignedInKey);
        defaults.remove(accountEmailKey);
    }
    co_await establishSession();
}
