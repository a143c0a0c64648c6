#include "Sources/Services/AccountService.h"

#include "APPKit/Auth/Pkce.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/Services/AuthService.h"

#include "Tests/Support/Await.h"
#include "Tests/Support/BackendSession.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManualClock.h"
#include "Tests/Support/QtPrinters.h"
#include "Tests/Support/StubIdentityProvider.h"

#include <QFile>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

using Platform::RecordingAnalyticsClient;
using TestSupport::await;
using Answer = TestSupport::StubBackend::Answer;
using namespace std::chrono_literals;

namespace {

using Pairs = QList<QPair<QString, QString>>;

// The user's browser: shows the provider's page and, unless told otherwise,
// comes back with the address the provider answers.
struct Browser {
    std::function<std::optional<QUrl>(const QUrl &)> answer;
    QList<QUrl> opened;
    Platform::WebAuthSession *session = nullptr;

    bool open(const QUrl &url)
    {
        opened.append(url);
        if (!answer)
            return true;
        if (auto back = answer(url))
            QTimer::singleShot(0, [this, back = *back] { session->deliver(back); });
        return true;
    }
};

Pairs queryOf(const QUrl &url)
{
    Pairs pairs;
    for (const auto &[k, v] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        pairs.append({k, v});
    return pairs;
}

QUrl withItem(QUrl url, const QString &key, const QString &value)
{
    QUrlQuery query(url);
    query.removeAllQueryItems(key);
    query.addQueryItem(key, value);
    url.setQuery(query);
    return url;
}

class AccountServiceTest : public ::testing::Test {
protected:
    AccountServiceTest()
    {
        session.info.set(QJsonObject{{"APPAPIBaseURL", session.backend.baseURL().toString()},
                                     {"APPAppleServicesID", "com.larkspur.vellum.signin"},
                                     {"APPGoogleClientID", "1234-abc+def&x=y.apps.example.com"},
                                     {"APPWebsiteHost", "www.example.com"}});
        browser.session = &webAuth;
        browser.answer = [this](const QUrl &url) {
            return url.path().contains(QLatin1String("oauth2")) ? provider.googleCallback(url) : provider.appleCallback(url);
        };
    }
    ~AccountServiceTest() override { Platform::AnalyticsClient::setShared(nullptr); }

    std::unique_ptr<AccountService> makeService()
    {
        AccountEndpoints endpoints;
        endpoints.googleToken = tokenURL.isEmpty() ? provider.googleTokenURL() : tokenURL;
        auto service = std::make_unique<AccountService>(AccountServiceEnvironment{nullptr, &webAuth, nullptr, endpoints});
        service->onAccountChanged = [this] { ++accountChanges; };
        return service;
    }

    // "method/outcome" of every sign-in event, and "failure:kind" of failures.
    QStringList events() const
    {
        QStringList names;
        for (const auto &e : analytics->captured()) {
            if (e.name == QLatin1String("sign_in"))
                names << std::get<QString>(e.properties.at("method")) + '/' + std::get<QString>(e.properties.at("outcome"));
            else if (e.name == QLatin1String("failure"))
                names << QStringLiteral("failure:") + std::get<QString>(e.properties.at("kind"));
        }
        return names;
    }

    Support::UserDefaults &defaults() { return Support::UserDefaults::standard(); }

    TestSupport::BackendSession session;
    std::shared_ptr<RecordingAnalyticsClient> analytics = RecordingAnalyticsClient::install();
    TestSupport::StubIdentityProvider provider{session.backend};
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler scheduler{clock};
    Browser browser;
    Platform::WebAuthSession webAuth{Platform::WebAuthEnvironment{[this](const QUrl &u) { return browser.open(u); }, &scheduler, 10min}};
    int accountChanges = 0;
    QUrl tokenURL;
};

} // namespace

TEST_F(AccountServiceTest, StateComesBackFromTheUserDefaults)
{
    struct Case {
        std::optional<QString> email;
        std::optional<bool> signedIn;
        AccountState expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, AccountState::anonymous()},
        {std::nullopt, false, AccountState::anonymous()},
        {std::nullopt, true, AccountState::signedIn(std::nullopt)},
        {QStringLiteral("ann@example.com"), false, AccountState::signedIn(QStringLiteral("ann@example.com"))},
        {QString(), std::nullopt, AccountState::signedIn(std::nullopt)},
    };
    for (const Case &c : cases) {
        defaults().reset();
        if (c.email)
            defaults().setValue(AccountService::emailKey, *c.email);
        if (c.signedIn)
            defaults().setValue(AccountService::signedInKey, *c.signedIn);
        EXPECT_EQ(makeService()->state(), c.expected) << c.email.value_or("-").toStdString();
    }
}

TEST_F(AccountServiceTest, GoogleSignInWithPkceAndState)
{
    auto service = makeService();
    await(service->signInWithGoogle());

    EXPECT_EQ(service->state(), AccountState::signedIn(QStringLiteral("ann@example.com")));
    EXPECT_FALSE(service->busy());
    EXPECT_EQ(service->lastError(), std::nullopt);
    EXPECT_EQ(accountChanges, 1);
    EXPECT_EQ(defaults().stringValue(AccountService::emailKey), QStringLiteral("ann@example.com"));
    EXPECT_TRUE(defaults().boolValue(AccountService::signedInKey));
    EXPECT_EQ(events(), QStringList({"google/attempted", "google/succeeded"}));

    // The authorisation request, item by item.
    ASSERT_EQ(browser.opened.size(), 1);
    const QUrl page = browser.opened[0];
    EXPECT_EQ(page.toString(QUrl::RemoveQuery), QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
    const Pairs query = queryOf(page);
    ASSERT_EQ(query.size(), 7);
    QStringList keys;
    for (const auto &[k, v] : query)
        keys << k;
    EXPECT_EQ(keys, QStringList({"client_id", "redirect_uri", "response_type", "scope", "code_challenge", "code_challenge_method", "state"}));
    EXPECT_EQ(query[0].second, QStringLiteral("1234-abc+def&x=y.apps.example.com"));
    EXPECT_EQ(query[1].second, QStringLiteral("com.larkspur.vellum.mac:/oauth"));
    EXPECT_EQ(query[3].second, QStringLiteral("openid email"));
    EXPECT_EQ(query[6].second.size(), 64);

    // The token exchange proved the verifier behind the challenge and sent the
    // code (with its "/" and "+") and the odd client id unchanged.
    ASSERT_EQ(provider.tokenRequests().size(), 1);
    const QUrlQuery form = provider.tokenRequests()[0];
    EXPECT_EQ(Pkce::s256(form.queryItemValue("code_verifier", QUrl::FullyDecoded)), query[4].second);
    EXPECT_EQ(form.queryItemValue("client_id", QUrl::FullyDecoded), query[0].second);
    EXPECT_TRUE(form.queryItemValue("code", QUrl::FullyDecoded).contains(QLatin1Char('+')));
    ASSERT_EQ(session.backend.requests("api/auth/google").size(), 1);
    EXPECT_EQ(session.backend.requests("api/auth/google")[0].json.value("idToken").toString(), provider.idTokens().value(0));

    // A second sign-in sends a new state and a new verifier.
    await(service->signInWithGoogle());
    EXPECT_NE(queryOf(browser.opened[1])[6].second, query[6].second);
    EXPECT_NE(queryOf(browser.opened[1])[4].second, query[4].second);
    EXPECT_EQ(accountChanges, 2);
}

TEST_F(AccountServiceTest, GoogleSignInThatDoesNotComplete)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        bool failureEvent;
    };
    const Case cases[] = {
        {"cancelled", [&] { browser.answer = [&](const QUrl &) { QTimer::singleShot(0, [&] { webAuth.cancel(); }); return std::nullopt; }; }, true},
        {"browser missing", [&] { browser.answer = {}; QTimer::singleShot(0, [&] { scheduler.advance(10min); }); }, true},
        {"state changed", [&] { browser.answer = [&](const QUrl &u) { return withItem(provider.googleCallback(u), "state", "forged"); }; }, true},
        {"state missing", [&] { browser.answer = [&](const QUrl &u) { QUrl b = provider.googleCallback(u); QUrlQuery q(b); q.removeAllQueryItems("state"); b.setQuery(q); return b; }; }, true},
        {"no code", [&] { browser.answer = [&](const QUrl &u) { return withItem(provider.googleCallback(u), "code", ""); }; }, false},
        {"refused code", [&] { browser.answer = [&](const QUrl &u) { return withItem(provider.googleCallback(u), "code", "stolen"); }; }, false},
        {"not JSON", [&] { session.backend.script("token", Answer::raw(502, "<html>bad gateway</html>", "text/html")); }, true},
        {"token unreachable", [&] { tokenURL = QUrl(QStringLiteral("http://127.0.0.1:1/token")); }, true},
        {"upgrade refused", [&] { session.backend.script("api/auth/google", Answer::error(401, "bad_token")); }, false},
    };
    for (const Case &c : cases) {
        browser.answer = [this](const QUrl &url) { return std::optional<QUrl>(provider.googleCallback(url)); };
        tokenURL = provider.googleTokenURL();
        c.arrange();
        analytics = RecordingAnalyticsClient::install();
        auto service = makeService();
        await(service->signInWithGoogle());
        EXPECT_EQ(service->state(), AccountState::anonymous()) << c.name;
        EXPECT_EQ(service->lastError(), QStringLiteral("Google sign-in didn't complete")) << c.name;
        EXPECT_FALSE(service->busy()) << c.name;
        QStringList expected{"google/attempted", "google/failed"};
        if (c.failureEvent)
            expected << "failure:google_signin_failed";
        EXPECT_EQ(events(), expected) << c.name;
        EXPECT_EQ(accountChanges, 0) << c.name;
        EXPECT_FALSE(defaults().hasStoredValue(AccountService::signedInKey)) << c.name;
    }
}

TEST_F(AccountServiceTest, AppleSignIn)
{
    auto service = makeService();
    await(service->signInWithApple());
    EXPECT_EQ(service->state(), AccountState::signedIn(std::nullopt));
    EXPECT_EQ(defaults().stringValue(AccountService::emailKey), QString());
    EXPECT_EQ(events(), QStringList({"apple/attempted", "apple/succeeded"}));
    EXPECT_EQ(accountChanges, 1);
    EXPECT_EQ(makeService()->state(), AccountState::signedIn(std::nullopt)); // after a restart

    const Pairs query = queryOf(browser.opened[0]);
    EXPECT_EQ(browser.opened[0].toString(QUrl::RemoveQuery), QStringLiteral("https://appleid.apple.com/auth/authorize"));
    EXPECT_EQ(query, (Pairs{{"client_id", "com.larkspur.vellum.signin"},
                            {"redirect_uri", "https://www.example.com/api/auth/apple/callback"},
                            {"response_type", "code id_token"},
                            {"response_mode", "form_post"},
                            {"scope", "email"},
                            {"state", query.value(5).second}}));
    EXPECT_EQ(query.value(5).second.size(), 64);
    EXPECT_EQ(session.backend.requests("api/auth/apple").value(0).json.value("identityToken").toString(), provider.idTokens().value(0));
}

TEST_F(AccountServiceTest, AppleSignInThatDoesNotComplete)
{
    struct Case {
        const char *name;
        std::function<std::optional<QUrl>(const QUrl &)> answer;
        std::optional<QString> message;
        QStringList tail;
    };
    const QString failed = QStringLiteral("Apple sign-in didn't complete");
    const Case cases[] = {
        {"cancelled", [&](const QUrl &) { QTimer::singleShot(0, [&] { webAuth.cancel(); }); return std::nullopt; }, std::nullopt, {"apple/cancelled"}},
        {"timed out", [&](const QUrl &) { QTimer::singleShot(0, [&] { scheduler.advance(10min); }); return std::nullopt; }, failed,
         {"apple/failed", "failure:apple_signin_failed"}},
        {"forged state", [&](const QUrl &u) { return withItem(provider.appleCallback(u), "state", "x"); }, failed, {"apple/failed", "failure:apple_signin_failed"}},
        {"no token", [&](const QUrl &u) { return withItem(provider.appleCallback(u), "id_token", ""); }, failed, {"apple/failed"}},
    };
    for (const Case &c : cases) {
        browser.answer = c.answer;
        analytics = RecordingAnalyticsClient::install();
        auto service = makeService();
        await(service->signInWithApple());
        EXPECT_EQ(service->state(), AccountState::anonymous()) << c.name;
        EXPECT_EQ(service->lastError(), c.message) << c.name;
        EXPECT_FALSE(service->busy()) << c.name;
        EXPECT_EQ(events(), QStringList({"apple/attempted"}) + c.tail) << c.name;
    }
    EXPECT_TRUE(session.backend.requests("api/auth/apple").isEmpty());
}

TEST_F(AccountServiceTest, ProvidersThatAreNotConfigured)
{
    session.info.set(QJsonObject{{"APPAPIBaseURL", session.backend.baseURL().toString()}, {"APPAppleServicesID", "id"}, {"APPGoogleClientID", ""}});
    EXPECT_FALSE(AccountService::appleConfigured()); // no website for the callback page
    EXPECT_FALSE(AccountService::googleConfigured());
    auto service = makeService();
    await(service->signInWithApple());
    EXPECT_EQ(service->lastError(), QStringLiteral("Apple sign-in isn't configured in this build"));
    await(service->signInWithGoogle());
    EXPECT_EQ(service->lastError(), QStringLiteral("Google sign-in isn't configured in this build"));
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_EQ(events(), QStringList({"apple/attempted", "apple/not_configured", "google/attempted", "google/not_configured"}));
}

TEST_F(AccountServiceTest, EmailCodeFlow)
{
    auto service = makeService();
    for (const char *bad : {"@example.com", "ann@example", "ann.example.com", "   "}) {
        await(service->requestCode(QString::fromLatin1(bad)));
        EXPECT_EQ(service->lastError(), QStringLiteral("That doesn't look like an email address")) << bad;
        EXPECT_EQ(service->emailFlow(), EmailFlow::idle()) << bad;
        EXPECT_FALSE(service->busy()) << bad;
    }
    await(service->submitCode(QStringLiteral("123456"))); // no code requested: nothing
    EXPECT_TRUE(session.backend.requests("api/auth/email/request").isEmpty());
    EXPECT_TRUE(session.backend.requests("api/auth/email/verify").isEmpty());

    await(service->requestCode(QStringLiteral("  Ann@Example.COM \n")));
    EXPECT_EQ(service->emailFlow(), EmailFlow::codeSent(QStringLiteral("ann@example.com")));
    EXPECT_EQ(service->lastError(), std::nullopt);
    EXPECT_EQ(session.backend.requests("api/auth/email/request").value(0).json.value("email").toString(), QStringLiteral("ann@example.com"));

    session.backend.script("api/auth/email/verify", Answer::error(400, "wrong_code"));
    await(service->submitCode(QStringLiteral("000000")));
    EXPECT_EQ(service->emailFlow(), EmailFlow::codeSent(QStringLiteral("ann@example.com")));
    EXPECT_EQ(service->lastError(), QStringLiteral("That code didn't work — check it, or send a new one"));

    await(service->submitCode(QStringLiteral("123456")));
    EXPECT_EQ(service->emailFlow(), EmailFlow::idle());
    EXPECT_EQ(service->state(), AccountState::signedIn(QStringLiteral("ann@example.com")));
    EXPECT_EQ(accountChanges, 1);

    session.backend.script("api/auth/email/request", Answer::error(500, "down"));
    await(service->requestCode(QStringLiteral("bob@example.com")));
    EXPECT_EQ(service->emailFlow(), EmailFlow::idle());
    EXPECT_EQ(service->lastError(), QStringLiteral("Couldn't send the code — check your connection and try again"));

    QStringList expected;
    for (int i = 0; i < 4; ++i)
        expected << "email/invalid_input";
    expected << "email/code_requested" << "email/code_sent" << "email/verify_failed" << "email/succeeded" << "email/code_requested"
             << "email/code_failed";
    EXPECT_EQ(events(), expected);
}

TEST_F(AccountServiceTest, SignOutForgetsTheAccountBeforeTheRequest)
{
    auto service = makeService();
    await(service->signInWithApple());
    ASSERT_TRUE(service->state().isSignedIn());
    bool keysGoneAtRequest = false;
    session.backend.on("api/auth/anonymous", [&](const TestSupport::StubBackend::Request &) {
        keysGoneAtRequest = !defaults().hasStoredValue(AccountService::signedInKey) && !defaults().hasStoredValue(AccountService::emailKey);
        return Answer::error(500, "down"); // the new anonymous session fails
    });
    await(service->signOut());
    EXPECT_TRUE(keysGoneAtRequest);
    EXPECT_EQ(service->state(), AccountState::anonymous());
    EXPECT_EQ(accountChanges, 2);
    EXPECT_FALSE(service->busy());
    EXPECT_EQ(makeService()->state(), AccountState::anonymous());
}

TEST_F(AccountServiceTest, SignInSecretsStayOutOfTheLog)
{
    TestSupport::LogCapture log(QStringLiteral("com.larkspur.vellum.mac.*"));
    auto service = makeService();
    await(service->signInWithGoogle());
    await(service->signInWithApple());
    ASSERT_EQ(provider.tokenRequests().size(), 1);
    const QUrlQuery form = provider.tokenRequests()[0];
    QStringList secrets = provider.idTokens();
    secrets << form.queryItemValue("code", QUrl::FullyDecoded) << form.queryItemValue("code_verifier", QUrl::FullyDecoded)
            << session.backend.auth().issuedTokens();
    for (const QString &secret : secrets)
        EXPECT_FALSE(log.text().contains(secret)) << secret.toStdString();
}

// The session token travels only as the bearer of the backend's own requests:
// never to the identity provider, never in a body, never into the settings.
TEST_F(AccountServiceTest, SessionTokensTravelOnlyAsTheBackendsBearer)
{
    auto service = makeService();
    await(service->signInWithGoogle());
    await(service->signOut());
    await(service->signInWithApple());
    ASSERT_EQ(provider.tokenRequests().size(), 1);
    const QStringList tokens = session.backend.auth().issuedTokens();
    ASSERT_GE(tokens.size(), 3);

    QFile settings(defaults().filePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray settingsText = settings.readAll();
    for (const QString &token : tokens)
        EXPECT_FALSE(settingsText.contains('"' + token.toUtf8() + '"')) << token.toStdString();

    for (const auto &request : session.backend.requests()) {
        const bool toProvider = request.path == QLatin1String("token");
        if (toProvider) {
            EXPECT_FALSE(request.hasHeader("Authorization"));
        }
        for (const QString &token : tokens) {
            EXPECT_FALSE(request.body.contains('"' + token.toUtf8() + '"')) << request.path.toStdString();
            for (const auto &[name, value] : request.headers) {
                if (name.compare("Authorization", Qt::CaseInsensitive) != 0) {
                    EXPECT_NE(value, token.toUtf8()) << name.constData();
                }
            }
        }
        if (toProvider) {
            for (const auto &[key, value] : QUrlQuery(QString::fromUtf8(request.body)).queryItems(QUrl::FullyDecoded))
                EXPECT_FALSE(tokens.contains(value)) << key.toStdString();
        }
    }
}
