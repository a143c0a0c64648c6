#include "Tests/Support/AppModelFixture.h"

#include "Tests/Support/LogCapture.h"
#include "Tests/Support/QtPrinters.h"

#include <QCoroTask>
#include <gtest/gtest.h>
#include <cmath>

using TestSupport::AppModelFixture;
using TestSupport::StubBackend;
using Reply::ReplySessionMachine;
using Kind = HUDState::Kind;

namespace {

class ScriptedObserver : public Reply::ReplySurfaceObserving {
public:
    std::optional<Reply::ReplyContext> context;
    std::optional<Reply::ReplyInsertionLease> lease;
    int starts = 0;
    QList<QUuid> tracked;

    std::optional<Reply::ReplyContext> currentContext() const override { return context; }
    std::optional<Reply::ReplyInsertionLease> insertionLease() const override { return lease; }
    void start() override { ++starts; }
    void refreshAfterInteraction() override {}
    void userStartedTyping() override {}
    void trackInserted(const Reply::ReplySuggestion &suggestion, const Reply::ReplyContext &) override
    {
        tracked.append(suggestion.id);
    }
};

class ScriptedExtractor : public Messages::CommitmentExtracting {
public:
    std::optional<Messages::ImportedCommitment> answer;
    int asked = 0;
    QCoro::Task<Messages::ExtractorReadiness> probe() override { co_return Messages::ExtractorReadiness::ready(); }
    QCoro::Task<Messages::ExtractionResult> extract(QString, QDateTime) override
    {
        ++asked;
        Messages::ExtractionResult copy = answer; // co_return moves what it is given
        co_return copy;
    }
};

Reply::ReplyContext chromeContext(const QString &conversation = "conversation")
{
    Reply::ReplyContext c;
    c.owner = {"com.google.Chrome", "window", conversation, "composer"};
    c.source = {"Chrome", "com.google.Chrome", "gmail-chrome-v1", std::nullopt, QUrl("https://mail.example.test/t/1")};
    c.turns = {{QUuid::createUuid(), Reply::ReplySpeaker::counterpart, "Can you send the deck?"}};
    c.capturedAt = QDateTime(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
    return c;
}

class RepliesTest : public ::testing::Test {
protected:
    AppModelFixture f;
    ScriptedObserver *observer = nullptr;
    std::shared_ptr<ScriptedExtractor> extractor = std::make_shared<ScriptedExtractor>();
    std::optional<ReplySurfaceServices> services;
    bool current = true;
    bool refocus = false;
    QString front = "com.google.Chrome";
    std::optional<ConfirmedEventPlan> plan;
    AppModel *model = nullptr;
    bool replyLayerDefault = true;

    void SetUp() override
    {
        f.backend.info.set(QJsonObject{{"APPAPIBaseURL", f.backend.backend.baseURL().toString()},
                                       {"APPSpeechStreamingURL", "ws://127.0.0.1:9/v3/ws"},
                                       {"APPReplyLayerDefaultEnabled", replyLayerDefault}});
        auto env = f.environment();
        env.makeReplySurfaces = [this](const ReplySurfaceServices &s) -> std::unique_ptr<Reply::ReplySurfaceObserving> {
            services = s;
            auto scripted = std::make_unique<ScriptedObserver>();
            observer = scripted.get();
            return scripted;
        };
        env.targetIsCurrent = [this](const Inserter::Target &) { return current; };
        env.restoreFocus = [this](const Inserter::Target &) { return refocus; };
        env.frontmostApplicationID = [this] { return front; };
        env.makeExtractor = [this] { return extractor; };
        env.planConfirmedEvent = [this](const Reply::ReplySuggestion &, const Reply::ReplyContext &, const QString &) {
            return plan;
        };
        f.model = std::make_unique<AppModel>(env);
        model = f.model.get();
        model->permissions.probes.micStatus = [] { return PermissionsModel::MicStatus::authorised; };
        model->permissions.probes.fullDiskFacts = [] { return Capture::FullDiskFacts{false, false}; };
        model->settings.setCloudRepliesEnabled(true);
        model->start();
        AppModelFixture::waitFor([this] { return !model->notesSync.isOperationInProgress(); });
        observer->context = chromeContext();
        observer->lease = Reply::ReplyInsertionLease{observer->context->owner, "gmail-chrome-v1", f.target};
    }

    // Puts a ready suggestion for the observer's context in the session.
    Reply::ReplySuggestion ready(const QString &text = "Thanks, that works for me.")
    {
        f.backend.backend.on("api/reply", [text](const StubBackend::Request &) {
            return StubBackend::Answer::json(200, QJsonObject{{"shouldSuggest", true}, {"reply", text},
                                                              {"abstentionCode", ""}, {"usedEvidenceIDs", QJsonArray()},
                                                              {"usedFactIDs", QJsonArray()}});
        });
        AppModelFixture::waitFor([this] { return model->replies.readiness().isReady(); });
        model->replies.prepare(*observer->context);
        EXPECT_TRUE(AppModelFixture::waitFor([this] {
            return std::holds_alternative<ReplySessionMachine::Ready>(model->replies.machine().phase());
        }));
        return *model->replies.machine().suggestion();
    }
    QString shownText() const
    {
        const HUDState &state = model->hudState();
        if (const auto *toast = state.as<HUDState::Toast>())
            return toast->text;
        if (const auto *trouble = state.as<HUDState::Trouble>())
            return trouble->text;
        return {};
    }
    Platform::AnalyticsValue prop(const QString &event, const QString &key) const
    {
        const auto properties = f.last(event);
        const auto it = properties.find(key);
        return it == properties.end() ? Platform::AnalyticsValue(QString()) : it->second;
    }
};

using V = Platform::AnalyticsValue;

Reply::ReplySuggestion suggestion(Reply::ReplySuggestionKind kind, const QString &app = "com.google.Chrome")
{
    Reply::ReplySuggestion s;
    s.id = QUuid::createUuid();
    s.owner = {app, "window", "conversation", "composer"};
    s.text = "Sounds good";
    s.kind = kind;
    return s;
}

// ---- the watcher and the display ----

TEST_F(RepliesTest, TheWatcherIsMadeOnceWithTheFiveSurfacesAndStarted)
{
    ASSERT_TRUE(services);
    EXPECT_EQ(observer->starts, 1);
    EXPECT_EQ(model->replySurfaces(), observer);
    ASSERT_EQ(services->surfaces.size(), 5);
    EXPECT_EQ(services->surfaces[0].adapterID, "messages-native-v1");
    EXPECT_FALSE(services->surfaces[0].isUserEnabled()) << "no native Messages replies here";
    EXPECT_TRUE(services->surfaces[1].isUserEnabled());
    model->settings.setReplyGmailEnabled(false);
    EXPECT_FALSE(services->surfaces[1].isUserEnabled());
    EXPECT_FALSE(services->surfaces[2].isUserEnabled());
    EXPECT_TRUE(services->surfaces[3].isUserEnabled()) << "LinkedIn keeps its own switch";
    EXPECT_EQ(services->notes, &model->notes);
    EXPECT_TRUE(services->conversationIdentities);
}

TEST_F(RepliesTest, PhasesShowPreparingTheLabelledReplyAndReasons)
{
    using SK = Reply::ReplySuggestionKind;
    const struct {
        SK kind;
        std::optional<QString> label;
    } labels[] = {{SK::initial, std::nullopt}, {SK::revision, QString("REVISED")}, {SK::intent, QString("GUIDED")}};
    for (const auto &c : labels) {
        model->projectReplyPhase(ReplySessionMachine::Ready{suggestion(c.kind)});
        const auto *reply = model->hudState().as<HUDState::Reply>();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->guidanceLabel, c.label);
    }
    // A suggestion for another application than the one in front.
    const HUDState before = model->hudState();
    model->projectReplyPhase(ReplySessionMachine::Ready{suggestion(SK::initial, "com.apple.Safari")});
    EXPECT_EQ(model->hudState(), before);

    model->projectReplyPhase(ReplySessionMachine::Preparing{QUuid::createUuid(), observer->context->owner});
    EXPECT_EQ(model->hudState().kind(), Kind::replyPreparing);
    model->projectReplyPhase(ReplySessionMachine::Abstained{observer->context->owner, Reply::ReplyAbstention::noReplyNeeded});
    EXPECT_EQ(shownText(), "No reply needed");
    f.advance(3.39);
    EXPECT_EQ(model->hudState().kind(), Kind::trouble);
    f.advance(0.01);
    EXPECT_EQ(model->hudState().kind(), Kind::hidden);

    // A reason never replaces a toast; observing hides only a reply state.
    model->setHudState(HUDState::toast("Inserted"));
    model->projectReplyPhase(ReplySessionMachine::Abstained{observer->context->owner, Reply::ReplyAbstention::noReplyNeeded});
    model->projectReplyPhase(ReplySessionMachine::Observing{observer->context->owner});
    EXPECT_EQ(shownText(), "Inserted");
    model->projectReplyPhase(ReplySessionMachine::Ready{suggestion(SK::initial)});
    model->projectReplyPhase(ReplySessionMachine::Observing{observer->context->owner});
    EXPECT_EQ(model->hudState().kind(), Kind::hidden);
}

// ---- Tab ----

TEST_F(RepliesTest, TabAnswersEachFailureWithItsLineAndOutcome)
{
    struct Case {
        const char *name;
        std::function<void()> setUp;
        bool answer;
        QString line;
        QString outcome; // empty: no "reply_tab_result"
        QString text;    // the display's text after the Tab, when it changes
    };
    const auto owner = observer->context->owner;
    const Case cases[] = {
        {"setting off", [&] { model->settings.setContextualRepliesEnabled(false); }, false, "tab-rejected:setting-off", {}, {}},
        {"no context", [&] { observer->context.reset(); }, false, "tab-rejected:no-context", {}, {}},
        {"other composer",
         [&] { observer->context->owner.composerID = "other"; }, false, "tab-rejected:owner-mismatch", "owner_mismatch", {}},
        {"wrong app",
         [&] { current = false; front = "org.example.Editor"; }, false, "tab-rejected:wrong-frontmost-app", "wrong_app", {}},
        {"lease of another adapter",
         [&] { observer->lease->adapterID = "messages-native-v1"; }, true, "tab-consumed:composer-not-current",
         "composer_not_current", "Click the reply box, then press Tab"},
    };
    ready();
    const auto context = observer->context;
    const auto lease = observer->lease;
    for (const auto &c : cases) {
        observer->context = context;
        observer->lease = lease;
        model->settings.setContextualRepliesEnabled(true);
        current = true;
        front = "com.google.Chrome";
        model->setHudState(HUDState::hidden());
        c.setUp();
        const auto sent = f.events().size();
        TestSupport::LogCapture log("com.larkspur.vellum.mac.*");
        EXPECT_EQ(model->acceptPreparedReply(), c.answer) << c.name;
        EXPECT_TRUE(log.contains(c.line)) << c.name << ": " << log.text().toStdString();
        if (c.outcome.isEmpty())
            EXPECT_FALSE(f.events().mid(sent).contains("reply_tab_result")) << c.name;
        else
            EXPECT_EQ(prop("reply_tab_result", "outcome"), V(c.outcome)) << c.name;
        if (!c.text.isEmpty())
            EXPECT_EQ(shownText(), c.text) << c.name;
        EXPECT_TRUE(f.inserter.calls.isEmpty()) << c.name;
    }
    // The hint gives way to the reply again.
    f.advance(2.8);
    EXPECT_EQ(model->hudState().kind(), Kind::reply);
    Q_UNUSED(owner);
}

class RepliesOffTest : public RepliesTest {
protected:
    void SetUp() override
    {
        replyLayerDefault = false;
        RepliesTest::SetUp();
    }
};

TEST_F(RepliesTest, TabWithoutASuggestionPassesThrough)
{
    TestSupport::LogCapture log("com.larkspur.vellum.mac.*");
    EXPECT_FALSE(model->acceptPreparedReply());
    EXPECT_TRUE(log.contains("tab-rejected:no-suggestion"));
}

TEST_F(RepliesOffTest, TabWithTheReplyLayerOffPassesThrough)
{
    TestSupport::LogCapture log("com.larkspur.vellum.mac.*");
    EXPECT_FALSE(model->acceptPreparedReply());
    EXPECT_TRUE(log.contains("tab-rejected:feature-off"));
    EXPECT_FALSE(model->takeReplyRevision());
}

TEST_F(RepliesTest, AReachableComposerGetsTheReplyAndEachOutcomeItsText)
{
    const struct {
        Inserter::Outcome outcome;
        QString result, text;
        double shownFor;
    } cases[] = {
        {Inserter::Outcome::insertedClipboardKept, "inserted", "Inserted — review before sending", 2.4},
        {Inserter::Outcome::insertionUnverified, "unverified", "Check the draft — insertion could not be verified", 4},
        {Inserter::Outcome::notInserted, "not_inserted", "Couldn’t insert — your reply is still ready", 4},
    };
    for (const auto &c : cases) {
        const auto s = ready();
        f.inserter.outcome = c.outcome;
        current = false;
        refocus = true; // not current, but focus can be taken back
        const auto calls = f.inserter.calls.size();
        EXPECT_TRUE(model->acceptPreparedReply());
        ASSERT_TRUE(AppModelFixture::waitFor([&] { return prop("reply_tab_result", "outcome") == V(c.result); }));
        ASSERT_EQ(f.inserter.calls.size(), calls + 1);
        EXPECT_EQ(f.inserter.calls.last().text, s.text);
        EXPECT_EQ(f.inserter.calls.last().timing.settleMS, 140);
        EXPECT_EQ(shownText(), c.text);
        f.advance(c.shownFor - 0.01);
        EXPECT_NE(model->hudState().kind(), Kind::hidden);
        f.advance(0.01);
        EXPECT_EQ(model->hudState().kind(), Kind::hidden);
        if (c.result == "inserted")
            EXPECT_EQ(observer->tracked, QList<QUuid>{s.id});
        model->replies.invalidate(std::nullopt);
    }
}

// ---- steering ----

TEST_F(RepliesTest, SteeringRevisesOnlyTheSameConversation)
{
    const auto s = ready();
    const auto revision = model->takeReplyRevision();
    ASSERT_TRUE(revision);
    EXPECT_EQ(revision->suggestionID, s.id);
    model->steerReply(*revision, "make it shorter");
    EXPECT_EQ(prop("reply_revision_requested", "revision_count"), V(qint64(1)));
    EXPECT_EQ(prop("reply_revision_requested", "kind"), V(QString("revision")));
    EXPECT_TRUE(std::holds_alternative<ReplySessionMachine::Revising>(model->replies.machine().phase()));
    AppModelFixture::waitFor([&] { return std::holds_alternative<ReplySessionMachine::Ready>(model->replies.machine().phase()); });

    observer->context = chromeContext("another");
    const auto sent = f.events().size();
    model->steerReply(*revision, "make it shorter");
    EXPECT_EQ(shownText(), "Conversation changed — reply was not revised");
    EXPECT_EQ(f.events().size(), sent);
    observer->context = chromeContext();
    f.advance(3.49);
    EXPECT_EQ(model->hudState().kind(), Kind::trouble);
    f.advance(0.01);
    EXPECT_EQ(model->hudState().kind(), Kind::reply) << "the reply is back on screen";

    current = false;
    EXPECT_FALSE(model->takeReplyRevision()) << "a composer no longer in front is not steered";
}

// ---- confirmed sends ----

TEST_F(RepliesTest, AConfirmedSendPlacesTheMeetingWhichOneClickUndoes)
{
    auto s = suggestion(Reply::ReplySuggestionKind::initial);
    plan = ConfirmedEventPlan{"Deck review", f.clock.now().addDays(1), f.clock.now().addDays(1).addSecs(1800), "Tue 10:00–10:30"};
    model->recordConfirmedReply(s, *observer->context, s.text);
    EXPECT_EQ(model->onboarding.replyProgress(), OnboardingModel::ReplyProgress::confirmed);
    EXPECT_EQ(prop("reply_send_confirmed", "edit_class"), V(QString("none")));
    EXPECT_EQ(prop("reply_send_confirmed", "revised_before_insert"), V(false));
    EXPECT_EQ(prop("reply_send_confirmed", "generation_mode"), V(QString("cloud")));
    const auto *event = model->hudState().as<HUDState::CalendarEvent>();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->title, "Deck review");
    ASSERT_EQ(f.calendarStore->allEvents().size(), 1);

    model->undoConfirmedCalendarEvent("another-id");
    EXPECT_TRUE(model->hudState().as<HUDState::CalendarEvent>());
    model->undoConfirmedCalendarEvent(event->id);
    EXPECT_EQ(shownText(), "Removed from Calendar");
    EXPECT_TRUE(f.calendarStore->allEvents().isEmpty());

    // No verified slot: no event, nothing shown.
    plan.reset();
    model->setHudState(HUDState::hidden());
    model->recordConfirmedReply(s, *observer->context, s.text);
    EXPECT_EQ(model->hudState().kind(), Kind::hidden);
}

TEST_F(RepliesTest, OnlyACertainVerbatimWorkPromiseBecomesACard)
{
    const QString sent = "Thanks! I'll send you the revised deck by Friday.";
    const struct {
        const char *name;
        double confidence;
        QString promise;
        bool work;
        bool card;
    } cases[] = {
        {"certain", 0.95, "I'll send you the revised deck by Friday", true, true},
        {"just below", 0.949, "I'll send you the revised deck by Friday", true, false},
        {"not a number", std::nan(""), "I'll send you the revised deck by Friday", true, false},
        {"other case", 0.99, "i'll send you the revised deck by friday", true, false},
        {"personal", 0.99, "I'll send you the revised deck by Friday", false, false},
    };
    const auto s = suggestion(Reply::ReplySuggestionKind::initial);
    for (const auto &c : cases) {
        const auto before = model->notes.cards().size();
        extractor->answer = Messages::ImportedCommitment{c.confidence, c.promise, std::nullopt, c.work};
        model->recordConfirmedReply(s, *observer->context, sent);
        const auto asked = extractor->asked;
        // The scripted extractor answers at once: a card that is due appears
        // within a few turns of the event loop, so a case without one needs
        // no more than a short look.
        QTest::qWaitFor([&] { return model->notes.cards().size() > before; }, c.card ? 5000 : 300);
        EXPECT_EQ(model->notes.cards().size(), before + (c.card ? 1 : 0)) << c.name;
        EXPECT_EQ(extractor->asked, asked) << c.name;
    }
    const auto card = model->notes.cards().first();
    EXPECT_FALSE(card.nextAction);
    ASSERT_TRUE(card.source);
    EXPECT_EQ(card.source->conversationID, "conversation");
    EXPECT_EQ(prop("card_created", "kind"), V(QString("confirmed_reply")));
    EXPECT_EQ(prop("card_created", "has_next_action"), V(false));

    // Detection off: the extractor is never asked.
    model->settings.setDetectCommitments(false);
    const auto asked = extractor->asked;
    model->recordConfirmedReply(s, *observer->context, sent);
    QTest::qWait(20);
    EXPECT_EQ(extractor->asked, asked);
}

} // namespace
