#include "Sources/Services/AuthService.h"

#include "APPKit/Support/Text.h"
#include "Tests/Support/Await.h"
#include "Tests/Support/BackendSession.h"

#include <QCoroTask>
#include <QTcpServer>
#include <gtest/gtest.h>

using TestSupport::BackendSession;
using Answer = TestSupport::StubBackend::Answer;

namespace {

using TestSupport::await;

TEST(AuthService, WithoutBaseURLNothingIsSentAndNoDeviceIDIsMade)
{
    BackendSession session;
    TestSupport::InfoOverride noBackend(QJsonObject{{"APPAPIBaseURL", "http://example.com"}}); // not https: no base URL
    EXPECT_FALSE(await(session.auth().bearer()));
    EXPECT_FALSE(await(session.auth().upgradeWithApple("id")));
    EXPECT_FALSE(await(session.auth().requestEmailCode("ann@example.com")));
    EXPECT_FALSE(session.item(AuthService::deviceIDAccount));
    EXPECT_TRUE(session.backend.requests().empty());
}

TEST(AuthService, FirstLookupMakesTheDeviceIDAndOneAnonymousSession)
{
    BackendSession session;
    EXPECT_EQ(await(session.auth().bearer()), QString("t1"));
    const auto device = session.item(AuthService::deviceIDAccount);
    ASSERT_TRUE(device);
    EXPECT_TRUE(Support::Text::Regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}").matchesEntirely(QString::fromUtf8(*device)));
    EXPECT_EQ(session.backend.auth().deviceIDs(), QStringList{QString::fromUtf8(*device)});
    const auto request = session.backend.requests("api/auth/anonymous").value(0);
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(session.item(AuthService::sessionAccount), "t1");

    session.keychain->clearOperations();
    EXPECT_EQ(await(session.auth().sessionToken()), QString("t1"));
    EXPECT_TRUE(session.keychain->operations().isEmpty()); // cached
    EXPECT_EQ(session.backend.requests().size(), 1);
}

TEST(AuthService, ConcurrentLookupsShareOneDeviceID)
{
    BackendSession session;
    auto first = session.auth().bearer();
    auto second = session.auth().bearer();
    const auto a = await(std::move(first));
    const auto b = await(std::move(second));
    EXPECT_TRUE(a && b);
    const QStringList devices = session.backend.auth().deviceIDs();
    ASSERT_EQ(devices.size(), 2); // not merged
    EXPECT_EQ(devices[0], devices[1]);
}

TEST(AuthService, AnonymousAnswerOtherThanTextTokenStoresNothing)
{
    const std::pair<const char *, Answer> cases[] = {
        {"number beside token", Answer::json(200, QJsonObject{{"token", "x"}, {"ttl", 5}})},
        {"201", Answer::json(201, QJsonObject{{"token", "x"}})},
        {"no token", Answer::json(200, QJsonObject{{"session", "x"}})},
        {"null token", Answer::json(200, QJsonObject{{"token", QJsonValue::Null}})},
        {"not JSON", Answer::raw(200, "token=x")},
        {"500", Answer::error(500, "down")},
    };
    for (const auto &[name, answer] : cases) {
        BackendSession session;
        session.backend.script("api/auth/anonymous", answer);
        EXPECT_FALSE(await(session.auth().bearer())) << name;
        EXPECT_FALSE(session.item(AuthService::sessionAccount)) << name;
    }
    BackendSession session;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    TestSupport::InfoOverride unreachable(QJsonObject{{"APPAPIBaseURL", QString("http://127.0.0.1:%1").arg(closedPort)}});
    EXPECT_FALSE(await(session.auth().bearer()));
    EXPECT_FALSE(session.item(AuthService::sessionAccount));
}

TEST(AuthService, UpgradesSendTheCurrentSessionAndLinkTheAccount)
{
    struct Case {
        const char *name;
        Answer answer;
        std::function<std::optional<QString>(AuthService &)> run; // the result as text; "true"/"false" for Apple
        std::optional<QString> expected;
    };
    const auto apple = [](AuthService &auth) -> std::optional<QString> {
        return await(auth.upgradeWithApple("apple-id")) ? QString("true") : QString("false");
    };
    const auto google = [](AuthService &auth) { return await(auth.upgradeWithGoogle("google-id")); };
    const auto email = [](AuthService &auth) { return await(auth.upgradeWithEmail("ann@example.com", "123456")); };
    const QJsonObject nullEmail{{"token", "L"}, {"email", QJsonValue::Null}};
    const Case cases[] = {
        {"apple", Answer::json(200, QJsonObject{{"token", "L"}}), apple, QString("true")},
        {"apple null email", Answer::json(200, nullEmail), apple, QString("false")},
        {"google null email", Answer::json(200, nullEmail), google, QString("")},
        {"google email", Answer::json(200, QJsonObject{{"token", "L"}, {"email", "g@example.com"}}), google, QString("g@example.com")},
        {"email without email", Answer::json(200, QJsonObject{{"token", "L"}}), email, QString("ann@example.com")},
        {"email 201", Answer::json(201, QJsonObject{{"token", "L"}}), email, std::nullopt},
        {"google null token", Answer::json(200, QJsonObject{{"token", QJsonValue::Null}}), google, std::nullopt},
    };
    const QString paths[] = {"api/auth/apple", "api/auth/google", "api/auth/email/verify"};
    for (const Case &c : cases) {
        BackendSession session;
        ASSERT_EQ(await(session.auth().bearer()), QString("t1"));
        for (const QString &path : paths)
            session.backend.script(path, c.answer);
        const auto result = c.run(session.auth());
        EXPECT_EQ(result, c.expected) << c.name;
        const bool linked = c.expected && *c.expected != "false";
        EXPECT_EQ(session.item(AuthService::sessionAccount), linked ? "L" : "t1") << c.name;
        EXPECT_EQ(session.item(AuthService::linkedAccount).has_value(), linked) << c.name;
        EXPECT_EQ(await(session.auth().bearer()), linked ? QString("L") : QString("t1")) << c.name;
        const auto upgrade = session.backend.requests().value(1);
        EXPECT_EQ(upgrade.bearer(), "t1") << c.name;
    }
}

TEST(AuthService, UpgradeBodiesAndEmailCodeRequest)
{
    BackendSession session;
    await(session.auth().upgradeWithEmail("ann@example.com", "123456"));
    EXPECT_EQ(session.backend.requests("api/auth/email/verify").value(0).json,
              (QJsonObject{{"email", "ann@example.com"}, {"code", "123456"}}));

    session.backend.script("api/auth/email/request", Answer::raw(200, "whatever"));
    session.backend.script("api/auth/email/request", Answer::empty(204));
    session.backend.script("api/auth/email/request", Answer::error(429, "slow_down"));
    EXPECT_TRUE(await(session.auth().requestEmailCode("ann@example.com")));
    EXPECT_FALSE(await(session.auth().requestEmailCode("ann@example.com")));
    EXPECT_FALSE(await(session.auth().requestEmailCode("ann@example.com")));
    const auto request = session.backend.requests("api/auth/email/request").value(0);
    EXPECT_EQ(request.json, (QJsonObject{{"email", "ann@example.com"}}));
    EXPECT_FALSE(request.hasHeader("Authorization"));
}

TEST(AuthService, SignedInDefaultsMigrateToTheKeychainMarker)
{
    for (const auto &[key, value] : {std::pair<QString, QVariant>{AuthService::accountSignedInKey, true},
                                     std::pair<QString, QVariant>{AuthService::accountEmailKey, "ann@example.com"}}) {
        BackendSession session;
        Support::UserDefaults::standard().setValue(key, value);
        EXPECT_FALSE(await(session.auth().bearer()));
        EXPECT_EQ(session.item(AuthService::linkedAccount), "1");
        EXPECT_TRUE(session.backend.requests().empty());
    }
}

TEST(AuthService, RefreshOnLinkedAccountOnlyForgetsTheSession)
{
    BackendSession session;
    session.setItem(AuthService::sessionAccount, "L");
    session.setItem(AuthService::linkedAccount, "1");
    EXPECT_EQ(await(session.auth().bearer()), QString("L"));
    EXPECT_FALSE(await(session.auth().refreshSession()));
    EXPECT_FALSE(session.item(AuthService::sessionAccount));
    EXPECT_FALSE(await(session.auth().bearer()));
    EXPECT_TRUE(session.backend.requests().empty());
}

TEST(AuthService, SignOutKeepsTheDeviceAndClearsTheLinkBeforeTheRequest)
{
    BackendSession session;
    session.setItem(AuthService::sessionAccount, "L");
    session.setItem(AuthService::linkedAccount, "1");
    session.setItem(AuthService::deviceIDAccount, "0d8e6c3a-5b7f-4c1e-9a2d-3f4b5c6d7e8f");
    auto &defaults = Support::UserDefaults::standard();
    defaults.setValue(AuthService::accountSignedInKey, true);
    defaults.setValue(AuthService::accountEmailKey, "ann@example.com");
    bool defaultsGoneAtRequest = false;
    session.backend.on("api/auth/anonymous", [&](const TestSupport::StubBackend::Request &) {
        defaultsGoneAtRequest = !defaults.hasStoredValue(AuthService::accountSignedInKey)
                                && !defaults.hasStoredValue(AuthService::accountEmailKey);
        return Answer::json(200, QJsonObject{{"token", "anon"}});
    });

    await(session.auth().signOut());

    EXPECT_TRUE(defaultsGoneAtRequest);
    EXPECT_EQ(session.backend.requests("api/auth/anonymous").value(0).json.value("deviceID"),
              "0d8e6c3a-5b7f-4c1e-9a2d-3f4b5c6d7e8f");
    EXPECT_FALSE(session.item(AuthService::linkedAccount));
    EXPECT_EQ(session.item(AuthService::sessionAccount), "anon");
    EXPECT_EQ(await(session.auth().bearer()), QString("anon"));
}

TEST(AuthService, KeychainReadFailureMakesNothing)
{
    {
        BackendSession session;
        session.keychain->failReads(AuthService::deviceIDAccount);
        EXPECT_FALSE(await(session.auth().bearer()));
        EXPECT_FALSE(session.item(AuthService::deviceIDAccount));
        EXPECT_TRUE(session.backend.requests().empty());
    }
    {
        BackendSession session;
        session.keychain->failReads(AuthService::sessionAccount);
        EXPECT_FALSE(await(session.auth().bearer()));
        EXPECT_TRUE(session.backend.requests().empty());
    }
    {
        BackendSession session;
        session.keychain->failWrites(AuthService::deviceIDAccount);
        EXPECT_FALSE(await(session.auth().bearer()));
        EXPECT_TRUE(session.backend.requests().empty());
    }
    {
        // Whether an account is linked is unknown: no anonymous session
        // may take its place, neither at a lookup nor after a rejection.
        BackendSession session;
        session.keychain->failReads(AuthService::linkedAccount);
        EXPECT_FALSE(await(session.auth().bearer()));
        session.setItem(AuthService::sessionAccount, "L");
        EXPECT_EQ(await(session.auth().bearer()), QString("L"));
        EXPECT_FALSE(await(session.auth().refreshSession()));
        EXPECT_TRUE(session.backend.requests().empty());
        EXPECT_FALSE(session.item(AuthService::linkedAccount));
    }
}

} // namespace
