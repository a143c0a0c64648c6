#pragma once
// Everything a backend test needs, set up and torn down in one object: a stub
// backend, the information list pointing at it, an in-memory keychain as the
// shared one, a fresh session service and a fresh user-defaults store.
// Header only: include it from suites that link App_Services.
//
//   TestSupport::BackendSession session;
//   auto result = TestSupport::await(session.client().cleanup("hi"));

#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/InMemoryKeychain.h"
#include "Sources/Services/APIClient.h"
#include "Sources/Services/AuthService.h"
#include "Tests/Support/InfoOverride.h"
#include "Tests/Support/StubBackend.h"

#include <QJsonObject>
#include <memory>

namespace TestSupport {

class BackendSession {
public:
    // `basePath` is appended to the stub's address ("prefix" -> .../prefix).
    explicit BackendSession(const QString &basePath = {})
        : info(QJsonObject{{QStringLiteral("APPAPIBaseURL"),
                            backend.baseURL().toString() + (basePath.isEmpty() ? QString() : QLatin1Char('/') + basePath)}})
        , keychain(Platform::InMemoryKeychain::install())
    {
        Support::UserDefaults::standard().reset();
        AuthService::resetShared();
    }
    ~BackendSession()
    {
        AuthService::resetShared();
        Platform::Keychain::setShared(nullptr);
        Support::UserDefaults::standard().reset();
    }

    APIClient client() const { return APIClient::configured(); }
    AuthService &auth() const { return AuthService::shared(); }

    // Keychain items of the session service.
    std::optional<QByteArray> item(const QString &account) const
    {
        return keychain->value(AuthService::keychainService, account);
    }
    void setItem(const QString &account, const QByteArray &value)
    {
        keychain->set(AuthService::keychainService, account, value);
    }

    StubBackend backend;
    InfoOverride info;
    std::shared_ptr<Platform::InMemoryKeychain> keychain;
};

} // namespace TestSupport
