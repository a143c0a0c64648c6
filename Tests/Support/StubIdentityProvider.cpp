#include "StubIdentityProvider.h"

#include "APPKit/Support/Hashing.h"
#include "Tests/Support/StubBackend.h"

#include <QJsonObject>

namespace TestSupport {

namespace {
QString item(const QUrlQuery &query, const QString &key)
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}
} // namespace

StubIdentityProvider::StubIdentityProvider(StubBackend &backend) : m_backend(backend)
{
    m_backend.on(QByteArrayLiteral("POST"), QStringLiteral("token"), [this](const StubBackend::Request &request) {
        // Form fields: "+" is a space there, and every other byte is escaped.
        QByteArray body = request.body;
        body.replace('+', ' ');
        const QUrlQuery form(QString::fromUtf8(body));
        m_tokenRequests.append(form);
        if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
            return StubBackend::Answer::error(400, QStringLiteral("invalid_request"));
        const QString code = item(form, QStringLiteral("code"));
        const auto grant = m_grants.constFind(code);
        const QString challenge = QString::fromLatin1(
            Support::sha256(item(form, QStringLiteral("code_verifier")).toUtf8()).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        if (grant == m_grants.constEnd() || item(form, QStringLiteral("grant_type")) != QLatin1String("authorization_code")
            || item(form, QStringLiteral("client_id")) != grant->clientID || item(form, QStringLiteral("redirect_uri")) != grant->redirect
            || challenge != grant->challenge)
            return StubBackend::Answer::error(400, QStringLiteral("invalid_grant"));
        m_grants.remove(code);
        const QString idToken = QStringLiteral("google-id-%1").arg(m_next++);
        m_idTokens.append(idToken);
        return StubBackend::Answer::json(200, QJsonObject{{QStringLiteral("id_token"), idToken}, {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    });
}

QUrl StubIdentityProvider::googleTokenURL() const
{
    QUrl url = m_backend.baseURL();
    url.setPath(QStringLiteral("/token"));
    return url;
}

QUrl StubIdentityProvider::googleCallback(const QUrl &authorizeURL)
{
    const QUrlQuery query(authorizeURL);
    const QString code = QStringLiteral("4/0A%1+x").arg(m_next++);
    m_grants.insert(code, {item(query, QStringLiteral("client_id")), item(query, QStringLiteral("code_challenge")),
                           item(query, QStringLiteral("redirect_uri"))});
    QUrl back(item(query, QStringLiteral("redirect_uri")));
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(code)));
    if (query.hasQueryItem(QStringLiteral("state")))
        answer.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(item(query, QStringLiteral("state")))));
    answer.addQueryItem(QStringLiteral("scope"), QStringLiteral("email%20openid"));
    back.setQuery(answer.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return back;
}

QUrl StubIdentityProvider::appleCallback(const QUrl &authorizeURL)
{
    const QUrlQuery query(authorizeURL);
    const QString idToken = QStringLiteral("apple-id-%1").arg(m_next++);
    m_idTokens.append(idToken);
    QUrl back(QStringLiteral("com.larkspur.vellum.mac:/apple"));
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("id_token"), idToken);
    answer.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(item(query, QStringLiteral("state")))));
    back.setQuery(answer.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return back;
}

} // namespace TestSupport
