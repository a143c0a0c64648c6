#include "Sources/Reply/GmailHistoryService.h"
#include "Sources/Reply/GmailHistoryTransport.h"
#include "Sources/Reply/ReplyOpaqueID.h"

#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Support/Await.h"
#include "Support/BackendSession.h"
#include "Support/Gate.h"
#include "Support/ManualClock.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroSignal>
#include <QJsonArray>
#include <QTimer>
#include <QUuid>

using namespace Reply;
using namespace std::chrono_literals;
using TestSupport::StubBackend;
using Answer = TestSupport::StubBackend::Answer;
using State = GmailHistoryService::State;

namespace {

const QString kStatus = QStringLiteral("api/gmail/status");
const QString kStart = QStringLiteral("api/gmail/start");
const QString kThread = QStringLiteral("api/gmail/thread");
const QString kThreadID = QStringLiteral("FMfcgzQXJWDsKmpv");

Answer status(bool configured, bool connected, std::optional<QString> email = std::nullopt)
{
    QJsonObject o{{"configured", configured}, {"connected", connected}};
    if (email)
        o.insert("email", *email);
    return Answer::json(200, o);
}

QJsonObject message(const QString &id, const QString &text, const QString &observedAt = "2026-06-03T09:00:00Z",
                    const QString &speaker = "counterpart")
{
    return {{"id", id}, {"speaker", speaker}, {"text", text}, {"observedAt", observedAt}};
}

Answer thread(const QJsonArray &messages, const QString &threadID = kThreadID)
{
    return Answer::json(200, QJsonObject{{"threadID", threadID},
                                         {"sourceURL", "https://mail.google.com/mail/u/0/#inbox/" + threadID},
                                         {"messages", messages},
                                         {"truncated", false}});
}

ReplyContext gmailContext(const QString &fragment = "inbox/" + kThreadID, const QString &adapter = "gmail-chrome-v1")
{
    ReplyContext context;
    context.owner = ReplyOwner{QStringLiteral("com.google.Chrome"), QStringLiteral("w"), QStringLiteral("conv-1"),
                               QStringLiteral("c")};
    context.source = ReplySource{QStringLiteral("Gmail"), QStringLiteral("com.google.Chrome"), adapter, std::nullopt,
                                 QUrl("https://mail.google.com/mail/u/0/#" + fragment)};
    context.capturedAt = QDateTime(QDate(2026, 6, 3), QTime(12, 0), Qt::UTC);
    return context;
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

} // namespace

TEST(GmailHistoryPacket, ReadsStrictDatesAndSpeakers)
{
    const struct {
        const char *text;
        std::optional<QDateTime> expected;
    } dates[] = {
        {"2026-06-03T09:00:00Z", QDateTime(QDate(2026, 6, 3), QTime(9, 0), Qt::UTC)},
        {"2026-06-03T09:00:00+02:00", QDateTime(QDate(2026, 6, 3), QTime(7, 0), Qt::UTC)},
        {"2026-06-03T09:00:00-04:30", QDateTime(QDate(2026, 6, 3), QTime(13, 30), Qt::UTC)},
        {"2026-06-03T09:00:00.250Z", std::nullopt},
        {"2026-06-03T09:00Z", std::nullopt},
        {"2026-06-03 09:00:00Z", std::nullopt},
        {"2026-02-30T09:00:00Z", std::nullopt},
        {"2026-06-03T09:00:00+0200", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &d : dates)
        EXPECT_EQ(GmailHistoryPacket::parseObservedAt(QString::fromLatin1(d.text)), d.expected) << d.text;

    APIClient::GmailThreadContext answer;
    answer.threadID = QStringLiteral("other-thread");
    answer.messages = {{"1", "user", "mine", "2026-06-03T09:00:00Z"},
                       {"2", "User", "theirs", "2026-06-03T09:01:00Z"},
                       {"3", "user", "dropped", "2026-06-03T09:02:00.5Z"},
                       {"4", "bot", "theirs too", "2026-06-03T09:03:00Z"}};
    const GmailHistoryPacket packet = GmailHistoryPacket::from(answer);
    EXPECT_EQ(packet.threadID, QStringLiteral("other-thread"));
    ASSERT_EQ(packet.messages.size(), 3);
    EXPECT_EQ(packet.messages[0].speaker, ReplySpeaker::user);
    EXPECT_EQ(packet.messages[1].speaker, ReplySpeaker::counterpart);
    EXPECT_EQ(packet.messages[2].id, QStringLiteral("4"));
    EXPECT_EQ(packet.messages[2].speaker, ReplySpeaker::counterpart);

    EXPECT_TRUE(GmailHistoryTransport::startURL("https://accounts.example/consent?x=1").ok());
    EXPECT_TRUE(GmailHistoryTransport::startURL("http://accounts.example/").ok()); // the service judges the scheme
    for (const char *bad : {"", "not a url", "https://exa mple.com/"})
        EXPECT_TRUE(GmailHistoryTransport::startURL(bad).urlError()) << bad;
}

// The backend, a fresh session, a settable clock and scheduler, a recording
// browser and analytics client, and the service over the live transport
// (whose thread requests can be held at a gate).
class GmailHistoryTest : public ::testing::Test {
protected:
    TestSupport::BackendSession session;
    StubBackend &backend = session.backend;
    TestSupport::ManualClock clock{QDateTime(QDate(2026, 6, 3), QTime(12, 0), Qt::UTC)};
    TestSupport::FakeScheduler scheduler{clock};
    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics = Platform::RecordingAnalyticsClient::install();
    TestSupport::Gate threadGate;
    QList<QUrl> opened;
    bool browserAnswers = true;
    int contextChanges = 0;
    std::unique_ptr<GmailHistoryService> service;

    void SetUp() override
    {
        GmailHistoryTransport transport = GmailHistoryTransport::live();
        const auto live = transport.thread;
        transport.thread = [this, live](QString id) -> QCoro::Task<APIResult<GmailHistoryPacket>> {
            if (!threadGate.isOpen())
                co_await qCoro(&threadGate, &TestSupport::Gate::opened);
            co_return co_await live(id);
        };
        service = std::make_unique<GmailHistoryService>(
            transport,
            [this](const QUrl &url) {
                opened << url;
                return browserAnswers;
            },
            clock.asNow(), GmailHistoryService::defaultCacheTTL, scheduler,
            [] { return Support::Calendar(QStringLiteral("UTC")); }, QStringLiteral("en_US"));
        service->onContextChanged = [this] { ++contextChanges; };
    }
    void TearDown() override
    {
        service.reset();
        Platform::AnalyticsClient::setShared(nullptr);
    }

    void connectAccount()
    {
        backend.script(kStatus, status(true, true, "ann@example.com"));
        TestSupport::await(service->refreshStatus());
        ASSERT_EQ(service->state(), State::connected("ann@example.com"));
    }

    qsizetype sent(const QString &path) const { return backend.requests(path).size(); }

    // Prefetches and waits until the request has been answered and handled.
    void prefetchAndSettle(const ReplyContext &context = gmailContext())
    {
        const size_t before = analytics->sent().size();
        service->prefetch(context);
        ASSERT_TRUE(spinUntil([&] { return analytics->sent().size() > before; }));
    }

    QStringList outcomes() const
    {
        QStringList out;
        for (const auto &e : analytics->sent()) {
            if (e.name == QStringLiteral("gmail_history"))
                out << std::get<QString>(e.properties.at("outcome")) + ":"
                           + QString::number(std::get<qint64>(e.properties.at("message_count")));
        }
        return out;
    }
};

TEST_F(GmailHistoryTest, StatusAnswersSetTheState)
{
    const struct {
        const char *name;
        Answer answer;
        State expected;
        std::optional<QString> lastError;
    } cases[] = {
        {"connected", status(true, true, "ann@example.com"), State::connected("ann@example.com"), std::nullopt},
        {"offered, not connected", status(true, false), State::disconnected(), std::nullopt},
        {"not offered", status(false, true), State::notConfigured(), std::nullopt},
        {"request failed", Answer::error(500, "boom"), State::unknown(), GmailHistoryService::statusFailedText},
        {"answer without a key", Answer::json(200, QJsonObject{{"configured", true}}), State::unknown(),
         GmailHistoryService::statusFailedText},
    };
    for (const auto &c : cases) {
        service->accountDidChange();
        backend.script(kStatus, c.answer);
        TestSupport::await(service->refreshStatus());
        EXPECT_EQ(service->state(), c.expected) << c.name;
        EXPECT_EQ(service->lastError(), c.lastError) << c.name;
    }

    connectAccount();
    backend.script(kStatus, Answer::error(503, "down"));
    TestSupport::await(service->refreshStatus());
    EXPECT_EQ(service->state(), State::connected("ann@example.com"));
    EXPECT_EQ(service->lastError(), GmailHistoryService::statusFailedText);
    EXPECT_EQ(backend.requests(kStatus).last().json, QJsonObject{});

    session.info.set(QJsonObject{});
    GmailHistoryService unconfigured(GmailHistoryTransport::live(), [](const QUrl &) { return true; }, clock.asNow());
    TestSupport::await(unconfigured.connect());
    EXPECT_EQ(unconfigured.state(), State::notConfigured());
    TestSupport::await(unconfigured.refreshStatus());
    EXPECT_EQ(unconfigured.state(), State::notConfigured());
    EXPECT_EQ(sent(kStart), 0);
}

TEST_F(GmailHistoryTest, ConnectingOpensOnlyHttpsAndPollsUntilConnected)
{
    for (const auto &[url, browser] : {std::pair{"http://accounts.example/consent", true},
                                       std::pair{"not a url", true},
                                       std::pair{"https://accounts.example/consent", false}}) {
        browserAnswers = browser;
        backend.script(kStart, Answer::json(200, QJsonObject{{"url", url}}));
        TestSupport::await(service->connect());
        EXPECT_EQ(service->state(), State::failed(GmailHistoryService::openFailedText)) << url;
        EXPECT_EQ(service->lastError(), GmailHistoryService::openFailedText) << url;
        EXPECT_EQ(scheduler.pendingCount(), 0u) << url;
    }
    backend.script(kStart, Answer::error(500, "boom"));
    TestSupport::await(service->connect());
    EXPECT_EQ(service->state(), State::failed(GmailHistoryService::openFailedText));

    browserAnswers = true;
    backend.script(kStart, Answer::json(200, QJsonObject{{"url", "https://accounts.example/consent"}}));
    TestSupport::await(service->connect());
    EXPECT_EQ(service->state(), State::connecting());
    EXPECT_EQ(service->lastError(), std::nullopt);
    EXPECT_EQ(opened.last(), QUrl("https://accounts.example/consent"));

    backend.script(kStatus, Answer::error(500, "boom"));
    backend.script(kStatus, status(true, false));
    backend.script(kStatus, status(false, true, "ann@example.com"));
    for (int polls = 1; polls <= 3; ++polls) {
        scheduler.advance(GmailHistoryService::pollInterval);
        ASSERT_TRUE(spinUntil([&] { return sent(kStatus) == polls && (scheduler.pendingCount() == 1 || polls == 3); }));
    }
    ASSERT_TRUE(spinUntil([&] { return service->state().kind != State::Kind::connecting; }));
    EXPECT_EQ(service->state(), State::connected("ann@example.com")); // `configured` isn't looked at
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    service->cancelConnect();
    EXPECT_EQ(service->state(), State::connected("ann@example.com"));
}

TEST_F(GmailHistoryTest, PollingGivesUpAfterSixtyAttemptsOrWhenCancelled)
{
    backend.on(kStatus, [](const StubBackend::Request &) { return status(true, false); });
    backend.script(kStart, Answer::json(200, QJsonObject{{"url", "https://accounts.example/consent"}}));
    TestSupport::await(service->connect());
    for (int attempt = 1; attempt <= GmailHistoryService::pollAttempts; ++attempt) {
        scheduler.advance(GmailHistoryService::pollInterval);
        ASSERT_TRUE(spinUntil([&] { return sent(kStatus) == attempt; }));
        ASSERT_TRUE(spinUntil([&] {
            return scheduler.pendingCount() == 1 || service->state().kind != State::Kind::connecting;
        }));
    }
    EXPECT_EQ(service->state(), State::failed(GmailHistoryService::pollTimedOutText));
    EXPECT_EQ(service->lastError(), GmailHistoryService::pollTimedOutText);
    EXPECT_EQ(service->lastError(), QStringLiteral("Gmail didn\u2019t finish connecting"));

    backend.script(kStart, Answer::json(200, QJsonObject{{"url", "https://accounts.example/consent"}}));
    TestSupport::await(service->connect());
    service->cancelConnect();
    EXPECT_EQ(service->state(), State::disconnected());
    scheduler.advance(GmailHistoryService::pollInterval);
    EXPECT_EQ(sent(kStatus), GmailHistoryService::pollAttempts);
}

TEST_F(GmailHistoryTest, ThreadIdentifiers)
{
    const QString id129(129, QLatin1Char('a'));
    const struct {
        QString fragment;
        QString adapter;
        std::optional<QString> expected;
    } cases[] = {
        {"inbox/" + kThreadID, "gmail-chrome-v1", kThreadID},
        {"inbox/" + kThreadID + "/", "gmail-safari-v1", kThreadID},
        {"inbox/abcdefg", "gmail-chrome-v1", std::nullopt},
        {"inbox/" + id129, "gmail-chrome-v1", std::nullopt},
        {"inbox/" + QString(128, QLatin1Char('a')), "gmail-chrome-v1", QString(128, QLatin1Char('a'))},
        {"inbox/abc.defghij", "gmail-chrome-v1", std::nullopt},
        {"inbox/" + kThreadID, "linkedin-chrome-v1", std::nullopt},
        {"", "gmail-chrome-v1", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GmailHistoryService::threadID(gmailContext(c.fragment, c.adapter).source), c.expected)
            << c.fragment.toStdString();
    ReplyContext noLink = gmailContext();
    noLink.source.deepLink.reset();
    EXPECT_EQ(GmailHistoryService::threadID(noLink.source), std::nullopt);
}

TEST_F(GmailHistoryTest, PrefetchAsksOncePerThreadAndKeepsItFiveMinutes)
{
    service->prefetch(gmailContext()); // not connected: nothing
    connectAccount();
    backend.on(kThread, [](const StubBackend::Request &) { return thread({message("m1", "See you at lunch")}); });

    threadGate.close();
    service->prefetch(gmailContext());
    service->prefetch(gmailContext());
    threadGate.open();
    ASSERT_TRUE(spinUntil([&] { return contextChanges == 1; }));
    EXPECT_EQ(sent(kThread), 1);
    EXPECT_EQ(backend.requests(kThread).first().json, (QJsonObject{{"threadID", kThreadID}}));
    EXPECT_EQ(outcomes(), QStringList{"loaded:1"});

    clock.advance(299s);
    service->prefetch(gmailContext());
    EXPECT_EQ(service->enrichCached(gmailContext()).evidence.size(), 1);
    clock.advance(1s);
    EXPECT_EQ(service->enrichCached(gmailContext()).evidence.size(), 0); // exactly 300 s old
    prefetchAndSettle();
    EXPECT_EQ(sent(kThread), 2);

    // The entry goes when its time is up, and the next pass asks again.
    scheduler.advance(299s);
    EXPECT_EQ(service->enrichCached(gmailContext()).evidence.size(), 1);
    scheduler.advance(1s);
    EXPECT_EQ(service->enrichCached(gmailContext()).evidence.size(), 0);
    prefetchAndSettle();
    EXPECT_EQ(sent(kThread), 3);
}

TEST_F(GmailHistoryTest, FailedAndForeignThreadsAreNotKept)
{
    connectAccount();
    const struct {
        const char *name;
        Answer answer;
        const char *outcome;
    } cases[] = {
        {"not found", Answer::error(404, "thread_not_found"), "thread_not_found:0"},
        {"server error", Answer::error(500, "boom"), "failed:0"},
        {"missing key", Answer::json(200, QJsonObject{{"threadID", kThreadID}, {"messages", QJsonArray{}}}),
         "failed:0"},
        {"wrong type", Answer::json(200, QJsonObject{{"threadID", kThreadID}, {"sourceURL", "https://x.example/"},
                                                     {"messages", QJsonArray{QJsonObject{{"id", 1}}}},
                                                     {"truncated", false}}),
         "failed:0"},
    };
    for (const auto &c : cases) {
        analytics = Platform::RecordingAnalyticsClient::install();
        backend.script(kThread, c.answer);
        prefetchAndSettle();
        EXPECT_EQ(outcomes(), QStringList{c.outcome}) << c.name;
        EXPECT_EQ(service->enrichCached(gmailContext()).evidence.size(), 0) << c.name;
    }
    EXPECT_EQ(sent(kThread), 4); // a failing thread is asked again each pass

    // A packet of another thread is neither cached nor counted.
    analytics = Platform::RecordingAnalyticsClient::install();
    backend.script(kThread, thread({message("m1", "Hello there")}, QStringLiteral("SomeOtherThread")));
    backend.script(kThread, thread({message("m1", "Hello there")}));
    // Asked again once the foreign answer has been dropped, as the observer's next passes do.
    ASSERT_TRUE(spinUntil([&] {
        service->prefetch(gmailContext());
        return sent(kThread) == 6;
    }));
    ASSERT_TRUE(spinUntil([&] { return contextChanges == 1; }));
    EXPECT_EQ(outcomes(), QStringList{"loaded:1"});
    EXPECT_EQ(contextChanges, 1);
}

TEST_F(GmailHistoryTest, WorkUnderWayWhenTheAccountChangesIsDropped)
{
    connectAccount();
    backend.on(kThread, [](const StubBackend::Request &) { return thread({message("m1", "Old account's mail")}); });
    for (const bool accountChange : {true, false}) {
        threadGate.close();
        service->prefetch(gmailContext());
        const int changesBefore = contextChanges;
        if (accountChange) {
            service->accountDidChange();
            EXPECT_EQ(service->state(), State::unknown());
        } else {
            service->clearCache();
            EXPECT_EQ(contextChanges, changesBefore + 1);
        }
        const qsizetype requests = sent(kThread);
        threadGate.open();
        ASSERT_TRUE(spinUntil([&] { return sent(kThread) == requests + 1; }));
        if (accountChange)
            connectAccount();
        // A fetch asked for afterwards is the only one whose answer counts.
        const int changesAfter = contextChanges;
        const QStringList recordedBefore = outcomes();
        prefetchAndSettle();
        EXPECT_EQ(sent(kThread), requests + 2);
        EXPECT_EQ(outcomes(), recordedBefore + QStringList{"loaded:1"});
        EXPECT_EQ(contextChanges, changesAfter + 1);
        EXPECT_EQ(changesAfter, changesBefore + (accountChange ? 0 : 1));
        service->clearCache();
    }
}

TEST_F(GmailHistoryTest, EvidenceTakesTheNewestUnseenMessagesWithinBudget)
{
    connectAccount();
    const auto text = [](QChar fill, int length) { return QString(length - 4, fill) + QStringLiteral(" end"); };
    QJsonArray messages;
    messages.append(message("seen", "Can we MEET tomorrow?!"));
    messages.append(message("punctuation", "?!… —"));
    for (int i = 0; i < 6; ++i)
        messages.append(message(QStringLiteral("m%1").arg(i), text(QChar('a' + i), 1500),
                                QStringLiteral("2026-06-0%1T23:30:00-02:00").arg(i + 1)));
    backend.script(kThread, thread(messages));
    prefetchAndSettle();

    ReplyContext context = gmailContext();
    context.turns = {ReplyTurn{QUuid::createUuid(), ReplySpeaker::counterpart, "can we meet tomorrow"}};
    const ReplyEvidence earlier{"earlier", ReplyFactKind::commitment, "x", "", "", "", {}, ReplyEvidenceState::open};
    context.evidence = {earlier};
    const ReplyContext enriched = service->enrichCached(context);
    ASSERT_EQ(enriched.evidence.size(), 6);
    EXPECT_EQ(enriched.evidence[0], earlier);
    for (int i = 1; i <= 5; ++i) {
        const ReplyEvidence &item = enriched.evidence[i];
        EXPECT_EQ(item.id, "gmail-history-" + ReplyOpaqueID::make(QStringList{QStringLiteral("m%1").arg(i)}));
        EXPECT_EQ(item.summary, text(QChar('a' + i), 1500).right(1200));
        EXPECT_EQ(item.kind, ReplyFactKind::project);
        EXPECT_EQ(item.state, ReplyEvidenceState::current);
        EXPECT_EQ(item.sourceApplicationID, QStringLiteral("com.google.Chrome"));
        EXPECT_EQ(item.sourceConversationID, QStringLiteral("conv-1"));
        EXPECT_TRUE(item.isEligible(context.owner));
    }
    // 23:30 at -02:00 on 2 June is 3 June in UTC.
    EXPECT_EQ(enriched.evidence[1].sourceLabel, QStringLiteral("Gmail history \u00b7 Jun 3"));
    EXPECT_EQ(enriched.evidence[1].observedAt, QDateTime(QDate(2026, 6, 3), QTime(1, 30), Qt::UTC));

    // With 5500 used, the next message gives its last 500 characters, counted
    // in user-perceived characters.
    const QString accented = QStringLiteral("e\u0301"); // one character, two code units
    QJsonArray budget;
    budget.append(message("older", accented.repeated(800)));
    for (int i = 0; i < 4; ++i)
        budget.append(message(QStringLiteral("b%1").arg(i), text(QChar('k' + i), 1200)));
    budget.append(message("last", text(QChar('z'), 700)));
    backend.script(kThread, thread(budget));
    clock.advance(301s);
    prefetchAndSettle();
    const ReplyContext cut = service->enrichCached(gmailContext());
    ASSERT_EQ(cut.evidence.size(), 6);
    EXPECT_EQ(cut.evidence[0].summary, accented.repeated(500));
}
