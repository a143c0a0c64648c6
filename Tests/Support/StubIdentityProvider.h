#pragma once
// The identity providers of the browser sign-in, for tests: what the
// provider's page answers in the browser (the address it sends the browser
// back to) and Google's token endpoint, served by the stub backend at
// "token". Codes are bound to the PKCE challenge and the redirect address of
// the request that got them, and work once.

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace TestSupport {

class StubBackend;

class StubIdentityProvider {
public:
    explicit StubIdentityProvider(StubBackend &backend);

    // The token endpoint on the stub backend.
    QUrl googleTokenURL() const;

    // Google's page: a fresh code for the request's challenge, its "state"
    // echoed, sent to the request's redirect address.
    QUrl googleCallback(const QUrl &authorizeURL);
    // The maker's callback page after Apple's form post: the identity token
    // and the request's "state", in the application's scheme.
    QUrl appleCallback(const QUrl &authorizeURL);

    // The id tokens handed out so far, in order.
    QStringList idTokens() const { return m_idTokens; }
    // The form of every token request, as received.
    QList<QUrlQuery> tokenRequests() const { return m_tokenRequests; }

private:
    struct Grant {
        QString clientID;
        QString challenge;
        QString redirect;
    };
    StubBackend &m_backend;
    QMap<QString, Grant> m_grants;
    QStringList m_idTokens;
    QList<QUrlQuery> m_tokenRequests;
    int m_next = 1;
};

} // namespace TestSupport
