#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarTransport.h"

#include "Support/BackendSession.h"
#include "Support/ManualClock.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QCoreApplication>
#include <QTimer>

namespace {

using namespace std::chrono_literals;
using TestSupport::StubBackend;
using Answer = TestSupport::StubBackend::Answer;
using State = GoogleCalendarService::State;

const QString kStatus = QStringLiteral("api/google/status");
const QString kStart = QStringLiteral("api/google/start");
const QString kFreeBusy = QStringLiteral("api/google/freebusy");

QDateTime utc(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC);
}

const DateInterval kWeek(utc(2), utc(9));

Answer status(bool configured, bool connected, std::optional<QString> email = std::nullopt)
{
    QJsonObject o{{"configured", configured}, {"connected", connected}};
    if (email)
        o.insert("email", *email);
    return Answer::json(200, o);
}

Answer busyAnswer(const std::vector<std::pair<QString, QString>> &spans)
{
    QJsonArray busy;
    for (const auto &[start, end] : spans)
        busy.append(QJsonObject{{"start", start}, {"end", end}});
    return Answer::json(200, QJsonObject{{"busy", busy}});
}

// Runs the event loop until the task is done.
void run(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

// Runs the event loop until `done` holds; false if it never does (a safety
// net for a broken exchange, not a measure of time).
bool spinUntil(const std::function<bool()> &done)
{
    bool expired = false;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] { expired = true; });
    safety.start(30s);
    while (!done() && !expired)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

template <typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::waitFor([&]() -> QCoro::Task<void> { out.emplace(co_await std::move(task)); }());
    return std::move(*out);
}

TEST(GoogleCalendarTransportTest, TranslatesTheBackendsGoogleConditions)
{
    using F = GoogleCalendarFailure;
    const struct {
        APIFailure failure;
        GoogleCalendarError expected;
    } cases[] = {
        {APIError{401, "google_token_revoked"}, {F::authenticationRequired}},
        {APIError{401, std::nullopt}, {F::authenticationRequired}},
        {APIError{409, "google_not_connected"}, {F::notConnected}},
        {APIError{400, "google_not_configured"}, {F::notConfigured}},
        {APIError{403, "google_token_revoked"}, {F::revoked}},
        {APIError{409, "Google_Not_Connected"}, {APIError{409, "Google_Not_Connected"}}},
        {APIError{500, std::nullopt}, {APIError{500, std::nullopt}}},
        {URLError::authenticationRequired(), {URLError::authenticationRequired()}},
        {DecodingError{"bad"}, {DecodingError{"bad"}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(translateGoogleFailure(c.failure), c.expected) << describe(c.failure).toStdString();
}

// The backend, a fresh anonymous session, a settable clock and a recording
// browser for every test.
class GoogleCalendarTest : public ::testing::Test {
protected:
    TestSupport::BackendSession session;
    StubBackend &backend = session.backend;
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler scheduler{clock};
    QList<QUrl> opened;
    bool browserAnswers = true;
    std::unique_ptr<GoogleCalendarService> service;

    void SetUp() override
    {
        service = std::make_unique<GoogleCalendarService>(
            GoogleCalendarTransport::live(),
            [this](const QUrl &url) {
                opened << url;
                return browserAnswers;
            },
            clock.asNow(), scheduler);
    }
    void TearDown() override { service.reset(); }

    qsizetype sent(const QString &path, const QByteArray &method = "POST") const
    {
        qsizetype count = 0;
        for (const auto &request : backend.requests(path))
            count += request.method == method;
        return count;
    }

    void connectAccount()
    {
        backend.script(kStatus, status(true, true, "ann@example.com"));
        run(service->refreshStatus());
        ASSERT_EQ(service->state(), State::connected("ann@example.com"));
    }

    // Starts a sign-in that the browser opens; the service is then polling.
    void beginSignIn()
    {
        backend.script(kStart, Answer::json(200, QJsonObject{{"url", "https://accounts.example/grant?x=1"}}));
        run(service->connect());
        ASSERT_EQ(service->state(), State::connecting());
        ASSERT_TRUE(service->isPolling());
    }

    // Lets one polling attempt go out and its answer come back.
    void pollOnce()
    {
        const qsizetype before = sent(kStatus);
        scheduler.advance(GoogleCalendarService::pollInterval);
        ASSERT_TRUE(spinUntil([&] {
            return sent(kStatus) > before && (scheduler.pendingCount() == 1 || !service->isPolling());
        }));
    }
};

TEST_F(GoogleCalendarTest, StatusAnswersSetTheState)
{
    const struct {
        const char *name;
        Answer answer;
        State expected;
        std::optional<QString> lastError;
    } cases[] = {
        {"connected", status(true, true, "ann@example.com"), State::connected("ann@example.com"), std::nullopt},
        {"connected without an address", status(true, true), State::connected(std::nullopt), std::nullopt},
        {"offered, not connected", status(true, false), State::disconnected(), std::nullopt},
        {"not offered", status(false, true), State::notConfigured(), std::nullopt},
        {"request failed", Answer::error(500, "boom"), State::unknown(), GoogleCalendarService::statusFailedText},
    };
    for (const auto &c : cases) {
        service->accountDidChange();
        backend.script(kStatus, c.answer);
        run(service->refreshStatus());
        EXPECT_EQ(service->state(), c.expected) << c.name;
        EXPECT_EQ(service->lastError(), c.lastError) << c.name;
    }

    // A failed check leaves a connected state standing.
    connectAccount();
    backend.script(kStatus, Answer::error(503, "down"));
    run(service->refreshStatus());
    EXPECT_EQ(service->state(), State::connected("ann@example.com"));
    EXPECT_EQ(service->lastError(), GoogleCalendarService::statusFailedText);
}

TEST_F(GoogleCalendarTest, WithoutABaseURLNothingIsSent)
{
    session.info.set(QJsonObject{});
    const GoogleCalendarTransport transport = GoogleCalendarTransport::live();
    EXPECT_FALSE(transport.isConfigured);
    const auto answer = run(transport.status());
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), GoogleCalendarError{URLError::authenticationRequired()});

    GoogleCalendarService unconfigured(transport, [](const QUrl &) { return true; }, clock.asNow(), scheduler);
    run(unconfigured.connect());
    EXPECT_EQ(unconfigured.state(), State::notConfigured());
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(GoogleCalendarTest, BusyTimeIsFetchedOncePerMinuteForACoveredInterval)
{
    connectAccount();
    backend.on(kFreeBusy, [](const StubBackend::Request &) {
        return busyAnswer({{"2026-03-04T09:00:00Z", "2026-03-04T10:00:00Z"},
                           {"2026-03-04T10:00:00Z", "2026-03-04T11:00:00.000Z"},
                           {"2026-03-05T12:00:00+01:00", "2026-03-05T12:30:00+01:00"}});
    });

    run(service->refreshBusy(kWeek));
    run(service->refreshBusy(kWeek));
    run(service->refreshBusy(DateInterval(utc(4), utc(5))));
    EXPECT_EQ(sent(kFreeBusy), 1);
    const auto request = backend.requests(kFreeBusy).first().json;
    EXPECT_EQ(request, (QJsonObject{{"windowStart", "2026-03-02T00:00:00Z"}, {"windowEnd", "2026-03-09T00:00:00Z"}}));
    EXPECT_EQ(service->busy().size(), 3u);
    EXPECT_EQ(service->busyFetchedAt(), clock.now());

    // Overlap is strict at both ends.
    EXPECT_EQ(service->busyIntervals(utc(4, 10), utc(5, 11)),
              std::vector<BusyInterval>{BusyInterval(utc(4, 10), utc(4, 11), std::nullopt, false)});
    const auto spans = service->busyIntervals(utc(4, 10), utc(5, 11, 1));
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0], BusyInterval(utc(4, 10), utc(4, 11), std::nullopt, false));
    EXPECT_EQ(spans[1], BusyInterval(utc(5, 11), utc(5, 11, 30), std::nullopt, false));

    EXPECT_TRUE(service->canOfferAvailability(utc(4, 9), utc(4, 17)));
    EXPECT_FALSE(service->canOfferAvailability(utc(1), utc(4)));

    run(service->refreshBusy(DateInterval(utc(1), utc(9))));
    EXPECT_EQ(sent(kFreeBusy), 2); // wider than the cached window
    service->markBusyStale();
    run(service->refreshBusy(kWeek));
    EXPECT_EQ(sent(kFreeBusy), 3);

    clock.advance(59s);
    EXPECT_TRUE(service->canOfferAvailability(utc(4, 9), utc(4, 17)));
    run(service->refreshBusy(kWeek));
    EXPECT_EQ(sent(kFreeBusy), 3);
    clock.advance(1s);
    EXPECT_FALSE(service->canOfferAvailability(utc(4, 9), utc(4, 17)));
    run(service->refreshBusy(kWeek));
    EXPECT_EQ(sent(kFreeBusy), 4);
}

TEST_F(GoogleCalendarTest, BusyFailures)
{
    const struct {
        const char *name;
        Answer answer;
        State state;
        QString lastError;
        size_t busyLeft;
    } cases[] = {
        {"grant withdrawn", Answer::error(403, "google_token_revoked"), State::failed(GoogleCalendarService::revokedText),
         GoogleCalendarService::revokedText, 0},
        {"not connected", Answer::error(409, "google_not_connected"), State::disconnected(),
         GoogleCalendarService::notConnectedText, 0},
        {"session refused", Answer::error(401, "google_token_revoked"), State::connected("ann@example.com"),
         GoogleCalendarService::busyFailedText, 1},
        {"server error", Answer::error(500, "boom"), State::connected("ann@example.com"),
         GoogleCalendarService::busyFailedText, 1},
    };
    for (const auto &c : cases) {
        service->accountDidChange();
        connectAccount();
        backend.script(kFreeBusy, busyAnswer({{"2026-03-04T09:00:00Z", "2026-03-04T10:00:00Z"}}));
        run(service->refreshBusy(kWeek));
        backend.script(kFreeBusy, c.answer);
        if (c.answer.status == 401)
            backend.script(kFreeBusy, c.answer); // retried once with a new session
        service->markBusyStale();
        run(service->refreshBusy(kWeek));
        EXPECT_EQ(service->state(), c.state) << c.name;
        EXPECT_EQ(service->lastError(), c.lastError) << c.name;
        EXPECT_EQ(service->busy().size(), c.busyLeft) << c.name;
        EXPECT_FALSE(service->canOfferAvailability(utc(4, 9), utc(4, 17))) << c.name;
    }

    // The error of the last case stands through a connected status answer; the
    // next refresh fetches again although the interval is covered.
    backend.script(kStatus, status(true, true, "ann@example.com"));
    run(service->refreshStatus());
    EXPECT_EQ(service->lastError(), GoogleCalendarService::busyFailedText);
    const qsizetype before = sent(kFreeBusy);
    backend.script(kFreeBusy, busyAnswer({}));
    run(service->refreshBusy(kWeek));
    EXPECT_EQ(sent(kFreeBusy), before + 1);
    EXPECT_EQ(service->lastError(), std::nullopt);
    EXPECT_TRUE(service->canOfferAvailability(utc(4, 9), utc(4, 17)));
}

TEST_F(GoogleCalendarTest, AvailabilityAfterLosingTheConnection)
{
    // Never connected: Google plays no part.
    EXPECT_TRUE(service->canOfferAvailability(utc(4, 9), utc(4, 17)));
    backend.script(kStatus, status(false, false));
    run(service->refreshStatus());
    EXPECT_TRUE(service->canOfferAvailability(utc(4, 9), utc(4, 17)));

    connectAccount();
    backend.script(kFreeBusy, Answer::error(409, "google_not_connected"));
    run(service->refreshBusy(kWeek));
    ASSERT_EQ(service->state(), State::disconnected());
    EXPECT_FALSE(service->canOfferAvailability(utc(4, 9), utc(4, 17)));
    backend.script(kStatus, status(true, false));
    run(service->refreshStatus());
    EXPECT_TRUE(service->canOfferAvailability(utc(4, 9), utc(4, 17)));
}

TEST_F(GoogleCalendarTest, OnlyAnHttpsSignInAddressIsOpened)
{
    const struct {
        QString address;
        bool browserAnswers;
        bool opens;
    } cases[] = {
        {"http://x", true, false},
        {"HTTPS://accounts.example/grant", true, false},
        {"https://", true, false},
        {"javascript:alert(1)", true, false},
        {"https://accounts.example/grant", false, true},
        {"https://accounts.example/grant?state=1", true, true},
    };
    for (const auto &c : cases) {
        service->cancelConnect();
        opened.clear();
        browserAnswers = c.browserAnswers;
        backend.script(kStart, Answer::json(200, QJsonObject{{"url", c.address}}));
        run(service->connect());
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{QUrl(c.address)} : QList<QUrl>{}) << c.address.toStdString();
        const bool polling = c.opens && c.browserAnswers;
        EXPECT_EQ(service->isPolling(), polling) << c.address.toStdString();
        EXPECT_EQ(service->state(), polling ? State::connecting() : State::failed(GoogleCalendarService::openFailedText))
            << c.address.toStdString();
    }
}

TEST_F(GoogleCalendarTest, StartFailures)
{
    backend.script(kStart, Answer::error(400, "google_not_configured"));
    run(service->connect());
    EXPECT_EQ(service->state(), State::notConfigured());
    EXPECT_EQ(service->lastError(), std::nullopt);

    backend.script(kStart, Answer::empty(502));
    run(service->connect());
    EXPECT_EQ(service->state(), State::failed(GoogleCalendarService::startFailedText));
    EXPECT_EQ(service->lastError(), GoogleCalendarService::startFailedText);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(GoogleCalendarTest, PollingGivesUpAfterSixtyAnswers)
{
    for (const int connectedOn : {60, 0}) {
        service->cancelConnect();
        backend.clearLog();
        int answered = 0;
        backend.on(kStatus, [&](const StubBackend::Request &) {
            ++answered;
            return answered == connectedOn ? status(false, true, "ann@example.com") : status(true, false);
        });
        beginSignIn();
        for (int attempt = 1; attempt <= 60; ++attempt)
            pollOnce();
        EXPECT_EQ(sent(kStatus), 60);
        EXPECT_FALSE(service->isPolling());
        EXPECT_EQ(scheduler.pendingCount(), 0u);
        if (connectedOn) {
            EXPECT_EQ(service->state(), State::connected("ann@example.com"));
        } else {
            EXPECT_EQ(service->state(), State::failed(GoogleCalendarService::pollTimedOutText));
            EXPECT_EQ(service->lastError(), GoogleCalendarService::pollTimedOutText);
        }
    }
}

TEST_F(GoogleCalendarTest, NothingIsSentWhileASignInRuns)
{
    beginSignIn();
    backend.clearLog();
    run(service->connect());
    run(service->refreshStatus());
    EXPECT_TRUE(backend.requests().isEmpty());

    service->cancelConnect();
    EXPECT_EQ(service->state(), State::disconnected());
    EXPECT_FALSE(service->isPolling());
    scheduler.advance(10s);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(GoogleCalendarTest, CancelBeforeTheAddressArrivesDropsIt)
{
    backend.script(kStart, Answer::json(200, QJsonObject{{"url", "https://accounts.example/grant"}}).after(100ms));
    auto connecting = service->connect();
    service->cancelConnect();
    run(std::move(connecting));
    EXPECT_EQ(sent(kStart), 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(service->state(), State::disconnected());
    EXPECT_FALSE(service->isPolling());
}

TEST_F(GoogleCalendarTest, ABusyReplyAfterDisconnectIsDropped)
{
    connectAccount();
    backend.script(kFreeBusy, busyAnswer({{"2026-03-04T09:00:00Z", "2026-03-04T10:00:00Z"}}).after(100ms));
    backend.script("DELETE", kStatus, Answer::empty(200));
    auto fetching = service->refreshBusy(kWeek);
    run(service->disconnect());
    run(std::move(fetching));
    EXPECT_EQ(sent(kStatus, "DELETE"), 1);
    EXPECT_EQ(service->state(), State::disconnected());
    EXPECT_TRUE(service->busy().empty());
    EXPECT_TRUE(service->canOfferAvailability(utc(4, 9), utc(4, 17)));
}

TEST_F(GoogleCalendarTest, AFailedDisconnectKeepsTheState)
{
    connectAccount();
    backend.script("DELETE", kStatus, Answer::error(401, "google_token_revoked"));
    run(service->disconnect());
    EXPECT_EQ(sent(kStatus, "DELETE"), 1); // no refresh, no retry
    EXPECT_EQ(service->state(), State::connected("ann@example.com"));
    EXPECT_EQ(service->lastError(), GoogleCalendarService::disconnectFailedText);
}

TEST_F(GoogleCalendarTest, AccountChangeForgetsEverything)
{
    connectAccount();
    backend.script(kFreeBusy, busyAnswer({{"2026-03-04T09:00:00Z", "2026-03-04T10:00:00Z"}}));
    run(service->refreshBusy(kWeek));
    QSignalSpy fetched(service.get(), &GoogleCalendarService::busyFetchedAtChanged);
    service->accountDidChange();
    EXPECT_EQ(service->state(), State::unknown());
    EXPECT_TRUE(service->busy().empty());
    EXPECT_EQ(service->busyFetchedAt(), std::nullopt);
    EXPECT_TRUE(service->canOfferAvailability(utc(4, 9), utc(4, 17)));
    EXPECT_EQ(fetched.count(), 1);

    // The setter notifies only on a change.
    service->setBusyFetchedAt(std::nullopt);
    service->markBusyStale();
    EXPECT_EQ(fetched.count(), 1);
    service->setBusyFetchedAt(clock.now());
    service->setBusyFetchedAt(clock.now());
    EXPECT_EQ(fetched.count(), 2);
}

} // namespace
