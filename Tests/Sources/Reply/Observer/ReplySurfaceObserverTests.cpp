#include "Sources/Reply/ReplySurfaceObserver.h"

#include "../ReplyObserverRig.h"
#include "Platform/Fake/FakeWorkspace.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Reply;
using namespace std::chrono_literals;
using Event = Platform::RecordingAnalyticsClient::Event;

namespace {

QDateTime utc(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 6, day), QTime(hour, minute), Qt::UTC);
}

const QString chrome = QStringLiteral("com.google.Chrome");

// One browser window holding a conversation the test edits; the Gmail and
// LinkedIn surfaces share its capture, as the browser surfaces do.
struct Page {
    bool snapshotAvailable = true;
    std::optional<QString> observedBy = QStringLiteral("linkedin-chrome-v1");
    bool eligible = true;
    bool leasable = true;
    std::optional<QString> draft;
    QList<ReplyTurn> turns{ReplyTurn{QUuid::createUuid(), ReplySpeaker::user, QStringLiteral("Deck is nearly done.")},
                           ReplyTurn{QUuid::createUuid(), ReplySpeaker::counterpart, QStringLiteral("Did the deck go out?")}};
    int captures = 0;
    int leases = 0;
    TestSupport::Gate captureGate;

    ReplyContext context(const QString &adapterID) const
    {
        ReplyContext c;
        c.owner = ReplyOwner{chrome, QStringLiteral("window"), QStringLiteral("thread-1"), QStringLiteral("composer")};
        c.source = ReplySource{QStringLiteral("LinkedIn"), chrome, adapterID, std::nullopt, std::nullopt};
        c.turns = turns;
        c.composerDraft = draft;
        c.capturedAt = utc(2, 10);
        return c;
    }

    ReplySurfaceDefinition surface(const QString &adapterID, ReplyFeatureGate::Gate gate)
    {
        ReplySurfaceDefinition s;
        s.adapterID = adapterID;
        s.gate = gate;
        s.applicationIDs = {chrome};
        s.captureKey = QStringLiteral("chrome");
        s.isUserEnabled = [] { return true; };
        s.capture = [this](qint32 pid, QString name) -> QCoro::Task<std::optional<ReplySurfaceSnapshot>> {
            ++captures;
            if (!captureGate.isOpen())
                co_await qCoro(&captureGate, &TestSupport::Gate::opened);
            if (!snapshotAvailable)
                co_return std::nullopt;
            ReplySurfaceSnapshot snapshot;
            snapshot.applicationID = chrome;
            snapshot.appName = name;
            snapshot.processID = pid;
            co_return snapshot;
        };
        s.observe = [this, adapterID](const ReplySurfaceSnapshot &) -> std::optional<ReplyContext> {
            if (observedBy != adapterID)
                return std::nullopt;
            return context(adapterID);
        };
        s.eligible = [this, adapterID](const ReplySurfaceSnapshot &) -> std::optional<ReplyContext> {
            if (!eligible || (draft && !draft->isEmpty()) || turns.isEmpty() || turns.last().speaker != ReplySpeaker::counterpart)
                return std::nullopt;
            return context(adapterID);
        };
        s.insertionLease = [this, adapterID](qint32, const ReplyContext &, const ReplyOwner &owner)
            -> std::optional<ReplyInsertionLease> {
            if (!leasable)
                return std::nullopt;
            ++leases;
            return ReplyInsertionLease{owner, adapterID, {}};
        };
        s.confirmedOutgoing = [](const QList<ReplyTurn> &baseline, const QList<ReplyTurn> &observed) -> std::optional<QString> {
            if (observed.size() <= baseline.size() || observed.last().speaker != ReplySpeaker::user)
                return std::nullopt;
            return observed.last().text.trimmed();
        };
        return s;
    }
};

} // namespace

class ReplySurfaceObserverTest : public ::testing::Test, protected TestSupport::ReplyObserverRig {
protected:
    Platform::FakeWorkspace workspace;
    Page page;
    bool repliesOn = true;

    std::unique_ptr<ReplySurfaceObserver> observer;
    QList<std::optional<qint64>> targets;

    void SetUp() override
    {
        workspace.frontmost = Platform::RunningApplication{42, chrome, QStringLiteral("Google Chrome"), {}, {}};
        observer = makeObserver(QList<ReplySurfaceDefinition>{page.surface(QStringLiteral("gmail-chrome-v1"),
                                                                           ReplyFeatureGate::Gate::gmailChrome),
                                                              page.surface(QStringLiteral("linkedin-chrome-v1"),
                                                                           ReplyFeatureGate::Gate::linkedinChrome)},
                                workspace, [this] { return repliesOn; });
        observer->onTargetProcessChange = [this](std::optional<qint64> pid) { targets.append(pid); };
    }
    void TearDown() override { observer.reset(); }

    std::vector<Event> events(const QString &name) const
    {
        std::vector<Event> out;
        for (const Event &e : analytics->sent())
            if (e.name == name)
                out.push_back(e);
        return out;
    }
    // Starts sampling and lets the first pass run to its end.
    void startAndSettle()
    {
        observer->start();
        settle();
    }
    void tick()
    {
        scheduler.advance(ReplySurfaceObserver::sampleInterval);
        settle();
    }
    // A prepared conversation with its suggestion ready.
    void readySuggestion(const QString &text = QStringLiteral("Yes, it went out this morning."))
    {
        startAndSettle();
        ASSERT_EQ(generator->calls.size(), 1u);
        generator->answer(generator->calls.size() - 1, ReplyGenerationOutcome::suggestion(text));
        settle();
        ASSERT_TRUE(std::holds_alternative<ReplySessionMachine::Ready>(coordinator->machine().phase()));
    }
};

TEST_F(ReplySurfaceObserverTest, SameConversationPreparesOnceAndANewTurnPreparesAgain)
{
    startAndSettle();
    EXPECT_EQ(page.captures, 1); // the two Chrome surfaces share one capture
    EXPECT_EQ(stage(), QStringLiteral("preparing:linkedin-chrome-v1"));
    ASSERT_EQ(generator->calls.size(), 1u);
    generator->answer(0, ReplyGenerationOutcome::suggestion(QStringLiteral("Yes, it went out this morning.")));
    settle();

    tick();
    EXPECT_EQ(generator->calls.size(), 1u);
    EXPECT_EQ(page.leases, 2);
    EXPECT_EQ(targets, (QList<std::optional<qint64>>{42, 42}));
    EXPECT_TRUE(observer->insertionLease());

    page.turns.append(ReplyTurn{QUuid::createUuid(), ReplySpeaker::counterpart, QStringLiteral("Also the notes?")});
    tick();
    EXPECT_EQ(generator->calls.size(), 2u);
    const auto ended = events(QStringLiteral("reply_suggestion_ended"));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(std::get<QString>(ended[0].properties.at(QStringLiteral("reason"))), QStringLiteral("context_changed"));
}

TEST_F(ReplySurfaceObserverTest, ATickDuringACaptureWritesNothing)
{
    page.captureGate.close();
    observer->start();
    settle();
    EXPECT_EQ(page.captures, 1);
    Support::UserDefaults::standard().remove(ReplySurfaceObserver::stageKey);
    tick();
    tick();
    EXPECT_EQ(page.captures, 1);
    EXPECT_FALSE(Support::UserDefaults::standard().hasStoredValue(ReplySurfaceObserver::stageKey));
    page.captureGate.open();
    settle();
    EXPECT_EQ(stage(), QStringLiteral("preparing:linkedin-chrome-v1"));
}

TEST_F(ReplySurfaceObserverTest, GatesAndCaptureFailuresRecordTheirStage)
{
    page.snapshotAvailable = false;
    startAndSettle();
    EXPECT_EQ(page.captures, 1);
    EXPECT_EQ(stage(), QStringLiteral("capture-failed:gmail-chrome-v1"));

    page.snapshotAvailable = true;
    page.observedBy.reset();
    tick();
    EXPECT_EQ(stage(), QStringLiteral("observe-failed:gmail-chrome-v1"));

    workspace.frontmost = Platform::RunningApplication{7, QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), {}, {}};
    tick();
    EXPECT_EQ(stage(), QStringLiteral("no-candidate:org.mozilla.firefox"));

    workspace.frontmost = Platform::RunningApplication{8, QString(), QStringLiteral("Tool"), {}, {}};
    tick();
    EXPECT_EQ(stage(), QStringLiteral("blocked-preconditions"));
}

TEST_F(ReplySurfaceObserverTest, FrontmostChangingMidCaptureClears)
{
    page.observedBy = QStringLiteral("gmail-chrome-v1");
    page.captureGate.close();
    observer->start();
    settle();
    workspace.frontmost = Platform::RunningApplication{99, chrome, QStringLiteral("Google Chrome"), {}, {}};
    page.captureGate.open();
    settle();
    EXPECT_EQ(stage(), QStringLiteral("capture-or-observe-failed:com.google.Chrome"));
    EXPECT_FALSE(observer->currentContext());
    EXPECT_TRUE(generator->calls.empty());
}

TEST_F(ReplySurfaceObserverTest, ReplyLayerOffEndsTheReadySuggestion)
{
    readySuggestion();
    analytics->setFlag(ReplyFeatureGate::rawValue(ReplyFeatureGate::Gate::replyLayer), false);
    features->refresh();
    analytics->completeReloads();
    settle();
    tick();
    tick();
    EXPECT_EQ(stage(), QStringLiteral("reply-disabled"));
    EXPECT_FALSE(observer->currentContext());
    EXPECT_TRUE(std::holds_alternative<ReplySessionMachine::Idle>(coordinator->machine().phase()));
    const auto ended = events(QStringLiteral("reply_suggestion_ended"));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(std::get<QString>(ended[0].properties.at(QStringLiteral("reason"))), QStringLiteral("feature_unavailable"));
}

TEST_F(ReplySurfaceObserverTest, EndedSuggestionReportsItsUse)
{
    readySuggestion();
    clock.advance(2500ms);
    Support::UserDefaults::standard().setValue(QStringLiteral("cloudRepliesEnabled"), true);
    observer->clearPrepared(ReplySuggestionEndReason::surfaceLeft);
    observer->clearPrepared(ReplySuggestionEndReason::surfaceUnavailable);
    const auto ended = events(QStringLiteral("reply_suggestion_ended"));
    ASSERT_EQ(ended.size(), 1u);
    const auto &p = ended[0].properties;
    EXPECT_EQ(std::get<qint64>(p.at(QStringLiteral("visible_ms"))), 2500);
    EXPECT_EQ(std::get<QString>(p.at(QStringLiteral("reason"))), QStringLiteral("surface_left"));
    EXPECT_EQ(std::get<QString>(p.at(QStringLiteral("adapter"))), QStringLiteral("linkedin-chrome-v1"));
    EXPECT_EQ(std::get<bool>(p.at(QStringLiteral("revised"))), false);
    EXPECT_EQ(std::get<QString>(p.at(QStringLiteral("guidance_kind"))), QStringLiteral("initial"));
    EXPECT_EQ(std::get<qint64>(p.at(QStringLiteral("revision_count"))), 0);
    EXPECT_EQ(std::get<QString>(p.at(QStringLiteral("generation_mode"))), QStringLiteral("cloud"));
    EXPECT_EQ(p.size(), 10u);
}

TEST_F(ReplySurfaceObserverTest, TypingWhilePreparingCancels)
{
    startAndSettle();
    ASSERT_TRUE(std::holds_alternative<ReplySessionMachine::Preparing>(coordinator->machine().phase()));
    observer->userStartedTyping();
    const auto cancelled = events(QStringLiteral("reply_preparation_cancelled"));
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(std::get<QString>(cancelled[0].properties.at(QStringLiteral("reason"))), QStringLiteral("typing"));
    EXPECT_FALSE(observer->currentContext());
    EXPECT_EQ(targets.last(), std::nullopt);

    observer->userStartedTyping(); // nothing prepared: nothing happens
    EXPECT_EQ(events(QStringLiteral("reply_preparation_cancelled")).size(), 1u);
}

TEST_F(ReplySurfaceObserverTest, InsertedReplyIsConfirmedOnceWhenSeenSent)
{
    readySuggestion();
    const ReplySuggestion suggestion = *coordinator->machine().suggestion();
    const ReplyContext context = *observer->currentContext();
    QList<QString> confirmed;
    observer->onConfirmedSend = [&](const ReplySuggestion &s, const ReplyContext &c, const QString &text) {
        EXPECT_EQ(s.id, suggestion.id);
        EXPECT_EQ(c, context);
        confirmed.append(text);
    };
    observer->trackInserted(suggestion, context);

    page.draft = suggestion.text; // in the composer, not sent yet
    tick();
    EXPECT_TRUE(confirmed.isEmpty());

    page.draft.reset();
    page.turns.append(ReplyTurn{QUuid::createUuid(), ReplySpeaker::user, suggestion.text + QStringLiteral("  ")});
    tick();
    EXPECT_EQ(confirmed, QList<QString>{suggestion.text});
    EXPECT_EQ(stage(), QStringLiteral("ineligible:linkedin-chrome-v1"));
    tick();
    EXPECT_EQ(confirmed.size(), 1);
}

TEST_F(ReplySurfaceObserverTest, ConfirmationWindowIsSixHundredSeconds)
{
    readySuggestion();
    const ReplySuggestion suggestion = *coordinator->machine().suggestion();
    const ReplyContext context = *observer->currentContext();
    for (const auto &[age, expected] : {std::pair{600s, 1}, std::pair{601s, 0}}) {
        int confirmed = 0;
        observer->onConfirmedSend = [&](const ReplySuggestion &, const ReplyContext &, const QString &) { ++confirmed; };
        page.turns = context.turns;
        observer->trackInserted(suggestion, context);
        clock.advance(age);
        page.turns.append(ReplyTurn{QUuid::createUuid(), ReplySpeaker::user, suggestion.text});
        workspace.setFrontmost(workspace.frontmost); // a pass at exactly this moment
        settle();
        EXPECT_EQ(confirmed, expected) << age.count();
    }
}

TEST_F(ReplySurfaceObserverTest, ReadinessUnavailableStillConfirmsASend)
{
    readySuggestion();
    const ReplySuggestion suggestion = *coordinator->machine().suggestion();
    const ReplyContext context = *observer->currentContext();
    int confirmed = 0;
    observer->onConfirmedSend = [&](const ReplySuggestion &, const ReplyContext &, const QString &) { ++confirmed; };
    observer->trackInserted(suggestion, context);
    generator->readiness = ReplyGeneratorReadiness::unavailable(QStringLiteral("offline"));
    coordinator->start();
    settle();
    page.turns.append(ReplyTurn{QUuid::createUuid(), ReplySpeaker::user, suggestion.text});
    tick();
    EXPECT_EQ(confirmed, 1);
}

TEST_F(ReplySurfaceObserverTest, RepliesTurnedOffWhileGroundingWaitsPrepareNothing)
{
    page.turns.append(ReplyTurn{QUuid::createUuid(), ReplySpeaker::counterpart, QStringLiteral("Can we meet tomorrow at 3pm?")});
    google.statusGate.close();
    startAndSettle();
    EXPECT_TRUE(generator->calls.empty());

    repliesOn = false;
    tick();
    EXPECT_EQ(stage(), QStringLiteral("reply-disabled"));
    const int leasesBefore = page.leases;
    google.statusGate.open();
    settle();
    EXPECT_TRUE(generator->calls.empty());
    EXPECT_EQ(page.leases, leasesBefore);
    EXPECT_FALSE(observer->insertionLease());
    EXPECT_FALSE(observer->currentContext());
    EXPECT_EQ(stage(), QStringLiteral("reply-disabled"));
}

TEST_F(ReplySurfaceObserverTest, FingerprintIgnoresTheIdOfAWindowlessAvailabilityFact)
{
    ReplyContext a = page.context(QStringLiteral("gmail-chrome-v1"));
    ReplyContext b = a;
    a.facts = {ReplyFact{QStringLiteral("no-opening-1"), ReplyFactKind::availability, QStringLiteral("No opening this week."),
                         QStringLiteral("Calendar"), utc(2), true, std::nullopt}};
    b.facts = {ReplyFact{QStringLiteral("no-opening-2"), ReplyFactKind::availability, QStringLiteral("No opening this week."),
                         QStringLiteral("Calendar"), utc(2), true, std::nullopt}};
    EXPECT_EQ(ReplySurfaceObserver::fingerprint(a), ReplySurfaceObserver::fingerprint(b));

    a.facts[0].availabilityWindow = ReplyAvailabilityWindow{utc(3, 15), utc(3, 16), QStringLiteral("UTC")};
    b.facts[0].availabilityWindow = a.facts[0].availabilityWindow;
    EXPECT_NE(ReplySurfaceObserver::fingerprint(a), ReplySurfaceObserver::fingerprint(b));
}

TEST_F(ReplySurfaceObserverTest, AnUnchangedNoOpeningDoesNotRestartGeneration)
{
    // Busy from before now until well after this week ends, in any zone.
    Platform::CalendarEvent busy;
    busy.identifier = QStringLiteral("busy-fortnight");
    busy.calendarIdentifier = QStringLiteral("work");
    busy.start = utc(1);
    busy.end = utc(15);
    store->addEvent(busy);
    calendar->refresh();
    page.turns = {ReplyTurn{QUuid::createUuid(), ReplySpeaker::counterpart, QStringLiteral("Are you free this week?")}};

    startAndSettle();
    ASSERT_EQ(generator->calls.size(), 1u);
    const QList<ReplyFact> &facts = generator->calls[0].context.facts;
    ASSERT_EQ(facts.size(), 1);
    EXPECT_EQ(facts[0].statement, QStringLiteral("No verified 30-minute opening exists in the requested window."));
    EXPECT_FALSE(facts[0].availabilityWindow);

    // The next pass asks from a later "now": the same answer under another
    // id, and no new generation.
    tick();
    EXPECT_EQ(page.leases, 2);
    ASSERT_EQ(observer->currentContext()->facts.size(), 1);
    EXPECT_NE(observer->currentContext()->facts[0].id, facts[0].id);
    EXPECT_EQ(generator->calls.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ReplySessionMachine::Preparing>(coordinator->machine().phase()));
}

TEST_F(ReplySurfaceObserverTest, TwoInteractionsSampleAfterTheSecond)
{
    startAndSettle();
    const int first = page.captures;
    observer->refreshAfterInteraction();
    scheduler.advance(50ms);
    observer->refreshAfterInteraction();
    scheduler.advance(119ms);
    settle();
    EXPECT_EQ(page.captures, first);
    scheduler.advance(1ms);
    settle();
    EXPECT_EQ(page.captures, first + 1);
    scheduler.advance(359ms);
    settle();
    EXPECT_EQ(page.captures, first + 1);
    scheduler.advance(1ms);
    settle();
    EXPECT_EQ(page.captures, first + 2);
}
