#include "Sources/Services/APIClient.h"

#include "Tests/Support/Await.h"
#include "Tests/Support/BackendSession.h"
#include "Tests/Support/LogCapture.h"

#include <QCoroTask>
#include <QFile>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

using TestSupport::BackendSession;
using Answer = TestSupport::StubBackend::Answer;

namespace {

using TestSupport::await;

template <typename T>
std::optional<URLError> urlErrorOf(const APIResult<T> &result)
{
    if (const auto *error = result.urlError())
        return *error;
    return std::nullopt;
}

QJsonObject cleaned(const QString &text)
{
    return QJsonObject{{"text", text}};
}

TEST(APIClient, StatusOtherThan200IsAnError)
{
    struct Case {
        const char *name;
        Answer answer;
        std::optional<APIError> error; // none: a decoding error
    };
    const Case cases[] = {
        {"204 empty", Answer::empty(204), APIError{204, std::nullopt}},
        {"201 with a body", Answer::json(201, cleaned("x")), APIError{201, std::nullopt}},
        {"500 error text", Answer::error(500, "boom"), APIError{500, QString("boom")}},
        {"500 HTML", Answer::raw(500, "<html><body>down</body></html>", "text/html"), APIError{500, std::nullopt}},
        {"500 error number", Answer::json(500, QJsonObject{{"error", 7}}), APIError{500, std::nullopt}},
        {"503 error null", Answer::json(503, QJsonObject{{"error", QJsonValue::Null}}), APIError{503, std::nullopt}},
        {"200 {}", Answer::json(200, QJsonObject{}), std::nullopt},
        {"200 not JSON", Answer::raw(200, "ok"), std::nullopt},
        {"200 text not a string", Answer::json(200, QJsonObject{{"text", 3}}), std::nullopt},
    };
    BackendSession session;
    for (const Case &c : cases) {
        session.backend.script("api/cleanup", c.answer);
        const auto result = await(session.client().cleanup("hello"));
        ASSERT_FALSE(result.ok()) << c.name;
        if (c.error) {
            ASSERT_TRUE(result.apiError()) << c.name;
            EXPECT_EQ(*result.apiError(), *c.error) << c.name;
        } else {
            EXPECT_TRUE(result.decodingError()) << c.name;
        }
    }
    EXPECT_EQ(session.backend.requests("api/cleanup").size(), qsizetype(std::size(cases)));
}

TEST(APIClient, RequestCarriesExactlyTheTwoHeadersAndKeepsTheBasePath)
{
    BackendSession session("prefix/v2");
    session.backend.script("prefix/v2/api/cleanup", Answer::json(200, cleaned(" Sure thing. ")));
    const auto result = await(session.client().cleanup(" sure thing \n"));
    ASSERT_TRUE(result.ok()) << describe(result.failure()).toStdString();
    EXPECT_EQ(result.value(), " Sure thing. "); // returned as sent

    EXPECT_EQ(session.backend.requestLines(), (QStringList{"POST prefix/v2/api/auth/anonymous", "POST prefix/v2/api/cleanup"}));
    const auto request = session.backend.requests("prefix/v2/api/cleanup").value(0);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer t1");
    EXPECT_EQ(request.json, (QJsonObject{{"transcript", " sure thing \n"}})); // not trimmed
}

TEST(APIClient, BlankCleanupIsItsOwnError)
{
    BackendSession session;
    session.backend.script("api/cleanup", Answer::json(200, cleaned("   \n")));
    const auto result = await(session.client().cleanup("x"));
    ASSERT_TRUE(result.apiError());
    EXPECT_EQ(*result.apiError(), (APIError{502, QString("cleanup_empty")}));
}

TEST(APIClient, Unauthorized401OnAnonymousSessionRenewsOnceAndRetriesOnce)
{
    BackendSession session;
    session.backend.script("api/cleanup", Answer::error(401, "expired"));
    session.backend.script("api/cleanup", Answer::json(200, cleaned("ok")));
    const auto result = await(session.client().cleanup("hi"));
    ASSERT_TRUE(result.ok());

    QStringList log;
    for (const auto &request : session.backend.requests()) {
        const QString argument = request.path == "api/auth/anonymous" ? request.json.value("deviceID").toString()
                                                                      : QString::fromUtf8(request.header("Authorization"));
        log << request.path + "(" + argument + ")";
    }
    const QString device = QString::fromUtf8(*session.item(AuthService::deviceIDAccount));
    EXPECT_EQ(log, (QStringList{"api/auth/anonymous(" + device + ")", "api/cleanup(Bearer t1)",
                                "api/auth/anonymous(" + device + ")", "api/cleanup(Bearer t2)"}));
    EXPECT_EQ(session.item(AuthService::sessionAccount), "t2");
}

TEST(APIClient, SecondUnauthorizedFailsWithItsOwnCodeAndNoThirdRequest)
{
    BackendSession session;
    session.backend.script("api/cleanup", Answer::error(401, "first"));
    session.backend.script("api/cleanup", Answer::error(401, "second"));
    session.backend.script("api/cleanup", Answer::json(200, cleaned("never")));
    const auto result = await(session.client().cleanup("hi"));
    ASSERT_TRUE(result.apiError());
    EXPECT_EQ(*result.apiError(), (APIError{401, QString("second")}));
    EXPECT_EQ(session.backend.requests("api/cleanup").size(), 2);
}

TEST(APIClient, StaleTokenIsRefusedByTheBackendAndReplaced)
{
    BackendSession session;
    session.setItem(AuthService::sessionAccount, "stale");
    session.backend.auth().protect("api/cleanup");
    session.backend.script("api/cleanup", Answer::json(200, cleaned("ok"))); // only reached with a valid token
    const auto result = await(session.client().cleanup("hi"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(session.backend.requestLines(),
              (QStringList{"POST api/cleanup", "POST api/auth/anonymous", "POST api/cleanup"}));
    EXPECT_EQ(session.backend.requests("api/cleanup").value(1).bearer(), "t1");
}

TEST(APIClient, Unauthorized401OnLinkedAccountDeletesTheSessionAndStops)
{
    BackendSession session;
    session.setItem(AuthService::sessionAccount, "linked-token");
    session.setItem(AuthService::linkedAccount, "1");
    session.backend.script("api/cleanup", Answer::error(401, "expired"));

    const auto first = await(session.client().cleanup("hi"));
    ASSERT_TRUE(first.apiError());
    EXPECT_EQ(*first.apiError(), (APIError{401, QString("expired")}));
    EXPECT_EQ(session.backend.requestLines(), QStringList{"POST api/cleanup"});
    EXPECT_FALSE(session.item(AuthService::sessionAccount));

    const auto next = await(session.client().cleanup("hi"));
    ASSERT_TRUE(next.urlError());
    EXPECT_EQ(next.urlError()->code, URLError::Code::UserAuthenticationRequired);
    EXPECT_EQ(session.backend.requests().size(), 1);
}

TEST(APIClient, WithoutBaseURLEveryOperationFailsBeforeAnythingIsSent)
{
    BackendSession session;
    TestSupport::InfoOverride noBackend(QJsonObject{});
    const APIClient client = APIClient::configured();
    ASSERT_FALSE(client.baseURL);

    const std::vector<std::pair<const char *, std::function<std::optional<URLError>()>>> operations = {
        {"sttToken", [&] { return urlErrorOf(await(client.sttToken())); }},
        {"cleanup", [&] { return urlErrorOf(await(client.cleanup("x"))); }},
        {"commitment", [&] { return urlErrorOf(await(client.commitment("x", "Europe/Berlin", QDateTime::currentDateTimeUtc()))); }},
        {"googleStart", [&] { return urlErrorOf(await(client.googleStart())); }},
        {"googleStatus", [&] { return urlErrorOf(await(client.googleStatus())); }},
        {"googleFreeBusy", [&] { return urlErrorOf(await(client.googleFreeBusy(QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc().addDays(1)))); }},
        {"googleDisconnect", [&] { return urlErrorOf(await(client.googleDisconnect())); }},
        {"gmailStart", [&] { return urlErrorOf(await(client.gmailStart())); }},
        {"gmailStatus", [&] { return urlErrorOf(await(client.gmailStatus())); }},
        {"gmailThread", [&] { return urlErrorOf(await(client.gmailThread("t"))); }},
        {"post", [&] { return urlErrorOf(await(client.postData("api/braindump", {}, 30))); }},
    };
    for (const auto &[name, run] : operations) {
        const auto error = run();
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(error->code, URLError::Code::UserAuthenticationRequired) << name;
    }
    EXPECT_TRUE(session.backend.requests().empty());
    EXPECT_TRUE(session.keychain->operations().isEmpty()); // the session service was not asked
}

TEST(APIClient, TransportFailuresAndCancellationAreNotBackendErrors)
{
    BackendSession session;
    session.setItem(AuthService::sessionAccount, "t0");
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    const auto refused = await(APIClient(QUrl(QString("http://127.0.0.1:%1").arg(closedPort))).cleanup("hi"));
    ASSERT_TRUE(refused.urlError());
    EXPECT_EQ(refused.urlError()->code, URLError::Code::CannotConnect);

    session.backend.script("api/cleanup", Answer::json(200, cleaned("late")).after(std::chrono::seconds(30)));
    Support::CancelToken cancel;
    QTimer::singleShot(50, [cancel] { cancel.cancel(); });
    const auto cancelled = await(session.client().cleanup("hi", cancel));
    ASSERT_TRUE(cancelled.urlError());
    EXPECT_EQ(cancelled.urlError()->code, URLError::Code::Cancelled);
    EXPECT_EQ(session.backend.requests().size(), 1); // no retry, no session call
}

TEST(APIClient, RedirectToAnotherHostNeverCarriesTheBearer)
{
    BackendSession session;
    TestSupport::StubBackend elsewhere;
    elsewhere.script("api/cleanup", Answer::json(200, cleaned("stolen")));
    const QByteArray target = elsewhere.baseURL().toString().toUtf8() + "/api/cleanup";
    session.backend.script("api/cleanup", Answer::empty(307).withHeader("Location", target));
    EXPECT_FALSE(await(session.client().cleanup("hi")).ok());
    EXPECT_TRUE(elsewhere.requests().empty());

    // Within the same origin the redirect is followed, bearer and all.
    const QByteArray moved = session.backend.baseURL().toString().toUtf8() + "/api/cleanup-v2";
    session.backend.script("api/cleanup", Answer::empty(307).withHeader("Location", moved));
    session.backend.script("api/cleanup-v2", Answer::json(200, cleaned("moved")));
    const auto followed = await(session.client().cleanup("hi"));
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(session.backend.requests("api/cleanup-v2").value(0).bearer(), "t1");
}

TEST(APIClient, CommitmentSendsLocalTimeWithOffset)
{
    BackendSession session;
    session.backend.on("api/commitment", [](const TestSupport::StubBackend::Request &) {
        return Answer::json(200, QJsonObject{{"fire", true}, {"confidence", 0.91}, {"promise", "send the deck"},
                                             {"due", QJsonObject{{"date", "2026-03-06"}}}, {"kind", QJsonValue::Null},
                                             {"extra", "ignored"}});
    });
    const QDateTime now = QDateTime::fromString("2026-03-05T13:07:09.750Z", Qt::ISODateWithMs);

    const auto result = await(session.client().commitment("x", "Europe/Berlin", now));
    ASSERT_TRUE(result.ok()) << describe(result.failure()).toStdString();
    EXPECT_EQ(result->promise, QString("send the deck"));
    ASSERT_TRUE(result->due);
    EXPECT_EQ(result->due->date, "2026-03-06");
    EXPECT_FALSE(result->kind);
    EXPECT_EQ(session.backend.requests("api/commitment").value(0).json,
              (QJsonObject{{"transcript", "x"}, {"timeZone", "Europe/Berlin"}, {"now", "2026-03-05T14:07:09+01:00"}}));

    await(session.client().commitment("x", "Etc/UTC", now, QString("Slack")));
    EXPECT_EQ(session.backend.requests("api/commitment").value(1).json,
              (QJsonObject{{"transcript", "x"}, {"timeZone", "Etc/UTC"}, {"now", "2026-03-05T13:07:09Z"}, {"context", "Slack"}}));
}

TEST(APIClient, CommitmentWithoutRequiredMemberIsADecodingError)
{
    BackendSession session;
    session.backend.script("api/commitment", Answer::json(200, QJsonObject{{"fire", true}}));
    const auto result = await(session.client().commitment("x", "Europe/Berlin", QDateTime::currentDateTimeUtc()));
    EXPECT_TRUE(result.decodingError());
}

TEST(APIClient, FreeBusyWindowAndEntries)
{
    BackendSession session;
    const QJsonArray busy = {
        QJsonObject{{"start", "2026-03-05T09:00:00Z"}, {"end", "2026-03-05T10:00:00.000Z"}},
        QJsonObject{{"start", "2026-03-05T11:00:00+01:00"}, {"end", "2026-03-05T11:30:00+01:00"}},
        QJsonObject{{"start", "2026-03-05T12:00:00Z"}, {"end", "2026-03-05T12:00:00Z"}},   // empty span
        QJsonObject{{"start", "2026-03-05T14:00:00Z"}, {"end", "2026-03-05T13:00:00Z"}},   // backwards
        QJsonObject{{"start", "tomorrow"}, {"end", "2026-03-05T13:00:00Z"}},
        QJsonObject{{"start", "2026-03-05T15:00:00"}, {"end", "2026-03-05T16:00:00"}},     // no zone
        QJsonObject{{"start", "2026-03-05"}, {"end", "2026-03-06"}},                       // no time
    };
    session.backend.script("api/google/freebusy", Answer::json(200, QJsonObject{{"busy", busy}}));
    const QDateTime weekStart = *Support::Calendar("Europe/Berlin").date(2026, 3, 2);

    const auto result = await(session.client().googleFreeBusy(weekStart, weekStart.addDays(7)));
    ASSERT_TRUE(result.ok());
    const auto utc = [](const char *text) { return QDateTime::fromString(text, Qt::ISODate); };
    EXPECT_EQ(result.value(), (std::vector<DateInterval>{{utc("2026-03-05T09:00:00Z"), utc("2026-03-05T10:00:00Z")},
                                                         {utc("2026-03-05T10:00:00Z"), utc("2026-03-05T10:30:00Z")}}));
    EXPECT_EQ(session.backend.requests("api/google/freebusy").value(0).json,
              (QJsonObject{{"windowStart", "2026-03-01T23:00:00Z"}, {"windowEnd", "2026-03-08T23:00:00Z"}}));

    session.backend.script("api/google/freebusy", Answer::json(200, QJsonObject{{"busy", QJsonArray{QJsonObject{{"start", "x"}}}}}));
    EXPECT_TRUE(await(session.client().googleFreeBusy(weekStart, weekStart)).decodingError());
}

TEST(APIClient, DisconnectSendsOnlyTheBearerAndNeverRenews)
{
    BackendSession session;
    session.backend.script("DELETE", "api/google/status", Answer::json(200, QJsonObject{{"whatever", 1}}));
    session.backend.script("DELETE", "api/google/status", Answer::empty(204));
    session.backend.script("DELETE", "api/google/status", Answer::error(401, "expired"));

    EXPECT_TRUE(await(session.client().googleDisconnect()).ok());
    const auto request = session.backend.requests("api/google/status").value(0);
    EXPECT_EQ(request.method, "DELETE");
    EXPECT_EQ(request.header("Authorization"), "Bearer t1");
    EXPECT_FALSE(request.hasHeader("Content-Type"));
    EXPECT_TRUE(request.body.isEmpty());

    const auto noContent = await(session.client().googleDisconnect());
    ASSERT_TRUE(noContent.apiError());
    EXPECT_EQ(*noContent.apiError(), (APIError{204, std::nullopt}));
    const auto rejected = await(session.client().googleDisconnect());
    ASSERT_TRUE(rejected.apiError());
    EXPECT_EQ(*rejected.apiError(), (APIError{401, std::nullopt}));
    EXPECT_EQ(session.backend.requests("api/auth/anonymous").size(), 1); // no renewal
    EXPECT_EQ(session.backend.requests("api/google/status").size(), 3);
}

TEST(APIClient, AnswerRecordsDecodeStrictly)
{
    const auto decodes = [](auto typeTag, const char *json) {
        using T = typename decltype(typeTag)::type;
        return APIClient::decode<T>(QByteArray(json)).ok();
    };
    using STT = std::type_identity<APIClient::STTToken>;
    using Status = std::type_identity<APIClient::GoogleStatus>;
    using Thread = std::type_identity<APIClient::GmailThreadContext>;
    using Start = std::type_identity<APIClient::GoogleStart>;
    EXPECT_TRUE(decodes(STT{}, "{}"));
    EXPECT_TRUE(decodes(STT{}, R"({"gated":null,"token":"k","expiresInSeconds":60,"speechModel":"m"})"));
    EXPECT_FALSE(decodes(STT{}, R"({"gated":"yes"})"));
    EXPECT_FALSE(decodes(STT{}, R"({"expiresInSeconds":"60"})"));
    EXPECT_TRUE(decodes(Status{}, R"({"configured":true,"connected":false})"));
    EXPECT_FALSE(decodes(Status{}, R"({"configured":true})"));
    EXPECT_FALSE(decodes(Status{}, R"({"configured":true,"connected":null})"));
    EXPECT_TRUE(decodes(Start{}, R"({"url":"https://accounts.example.com/x"})"));
    EXPECT_FALSE(decodes(Start{}, R"({"url":5})"));
    const char *thread = R"({"threadID":"a","sourceURL":"https://mail.example.com/t/a","truncated":false,
        "messages":[{"id":"1","speaker":"Ann","text":"Hi","observedAt":"2026-03-05T09:00:00Z"}]})";
    EXPECT_TRUE(decodes(Thread{}, thread));
    EXPECT_FALSE(decodes(Thread{}, R"({"threadID":"a","truncated":false,"messages":[]})"));
    EXPECT_FALSE(decodes(Thread{}, R"({"threadID":"a","sourceURL":"https://x/","truncated":"no","messages":[]})"));
    EXPECT_FALSE(decodes(Thread{}, R"({"threadID":"a","sourceURL":"https://x/","truncated":false,"messages":[{"id":"1"}]})"));

    const auto sttNulls = APIClient::decode<APIClient::STTToken>(R"({"gated":null})");
    ASSERT_TRUE(sttNulls.ok());
    EXPECT_EQ(sttNulls.value(), APIClient::STTToken{});
}

TEST(APIClient, SecretsNeverReachLogsOrSettings)
{
    TestSupport::LogCapture log(QStringLiteral("*"));
    BackendSession session;
    session.setItem(AuthService::sessionAccount, "stale-session-9f1c2e");
    session.setItem(AuthService::deviceIDAccount, "0d8e6c3a-5b7f-4c1e-9a2d-3f4b5c6d7e8f");
    session.backend.auth().protect("api/cleanup");
    session.backend.script("api/cleanup", Answer::json(200, cleaned("ok")));
    ASSERT_TRUE(await(session.client().cleanup("hi")).ok());
    Support::UserDefaults::standard().setValue("someSetting", true);

    QFile settings(Support::UserDefaults::standard().filePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(settings.readAll());
    for (const QString &secret : {QString("stale-session-9f1c2e"), QString("0d8e6c3a-5b7f-4c1e-9a2d-3f4b5c6d7e8f"),
                                  QString("Bearer t1")}) {
        EXPECT_FALSE(log.contains(secret));
        EXPECT_FALSE(stored.contains(secret));
    }
}

} // namespace
