#include "Tests/Support/AppModelFixture.h"

#include "APPKit/Board/DemoBoard.h"
#include "Sources/Services/CardSourceTextStore.h"
#include "Tests/Support/QtPrinters.h"
#include "Tests/Support/StubSpeechServer.h"
#include "Tests/Support/SyncMailbox.h"

#include <QFile>
#include <gtest/gtest.h>

using TestSupport::AppModelFixture;
using TestSupport::StubBackend;
using Kind = HUDState::Kind;

namespace {

QJsonObject braindumpEvent(const QString &title, const QString &date, const QString &time, int minutes)
{
    return {{"title", title}, {"date", date}, {"startTime", time}, {"durationMinutes", minutes}};
}

StubBackend::Answer braindump(const QJsonArray &events, const QStringList &questions = {})
{
    return StubBackend::Answer::json(200, QJsonObject{{"events", events}, {"tasks", QJsonArray()},
                                                      {"questions", QJsonArray::fromStringList(questions)}});
}

// The dictation notes of a board, newest first.
QStringList noteTexts(Board::NotesStore &store)
{
    QStringList texts;
    for (const auto &note : store.notes())
        if (note.kind == Board::Note::Kind::dictation)
            texts.append(note.text);
    return texts;
}

class AppModelTest : public ::testing::Test {
protected:
    AppModelFixture f;

    // The kind of what the display shows.
    Kind shown() const { return f.model->hudState().kind(); }
    QString shownText() const
    {
        const HUDState &state = f.model->hudState();
        if (const auto *toast = state.as<HUDState::Toast>())
            return toast->text;
        if (const auto *trouble = state.as<HUDState::Trouble>())
            return trouble->text;
        if (const auto *question = state.as<HUDState::Question>())
            return question->text;
        return {};
    }
    void answerCleanup(const QString &text)
    {
        f.backend.backend.script("api/cleanup", StubBackend::Answer::json(200, QJsonObject{{"text", text}}));
    }
    // Hides the display after `seconds` and not a moment sooner.
    void expectHiddenAfter(double seconds)
    {
        f.advance(seconds - 0.01);
        EXPECT_NE(shown(), Kind::hidden) << "hidden before " << seconds << " s";
        f.advance(0.01);
        EXPECT_EQ(shown(), Kind::hidden) << "still shown after " << seconds << " s";
    }
};

// ---- construction and wiring ----

TEST_F(AppModelTest, StartsHiddenUnauthorisedOnTheOverviewAndKeepsTheDemoBoardApart)
{
    AppModel &model = f.make(false);
    EXPECT_EQ(model.hudState(), HUDState::hidden());
    EXPECT_EQ(model.tapHealth(), Capture::HotkeyTap::Health::unauthorised);
    EXPECT_EQ(model.navigation().pane, Navigation::Pane::vedizuvizor);
    EXPECT_EQ(model.newCardsBadge(), 0);
    EXPECT_EQ(model.hud(), nullptr);
    // Before start, display writes change the state only.
    model.setHudState(HUDState::toast("early"));
    EXPECT_EQ(f.hud, nullptr);

    Board::DemoBoard::seed(model.demoNotes, model.demoNotes.calendar());
    EXPECT_FALSE(QFile::exists(f.dir.filePath("notes.json")));
    EXPECT_TRUE(QFile::exists(f.dir.filePath("demo-notes.json")));

    model.start();
    EXPECT_EQ(model.tapHealth(), Capture::HotkeyTap::Health::running);
    ASSERT_NE(f.hud, nullptr);
}

TEST_F(AppModelTest, AnAccountChangeChecksGoogleCalendarBeforeGmail)
{
    AppModel &model = f.make();
    f.backend.backend.on("api/google/status", [](const StubBackend::Request &) {
        return StubBackend::Answer::json(200, QJsonObject{{"configured", true}, {"connected", false}})
            .after(std::chrono::milliseconds(100));
    });
    f.backend.backend.clearLog();
    model.account.onAccountChanged();
    ASSERT_TRUE(f.waitFor([&] { return !f.backend.backend.requests("api/gmail/status").isEmpty(); }));
    QStringList statusCalls;
    for (const QString &line : f.backend.backend.requestLines())
        if (line.endsWith("/status"))
            statusCalls.append(line);
    EXPECT_EQ(statusCalls, (QStringList{"POST api/google/status", "POST api/gmail/status"}));
}

TEST_F(AppModelTest, NothingRunsForAModelThatIsGone)
{
    AppModel &model = f.make();
    model.setHudState(HUDState::toast("Inserted"));
    model.scheduleHide(4);
    // A dictation whose clean-up is still on its way.
    f.backend.backend.script("api/cleanup",
                             StubBackend::Answer::json(200, QJsonObject{{"text", "Later."}}).after(std::chrono::milliseconds(200)));
    f.speak("nothing will paste this");
    f.model.reset();
    f.advance(10);
    QTest::qWait(300);
    EXPECT_TRUE(f.inserter.calls.isEmpty());
}

// ---- the display's state and delayed hides ----

TEST_F(AppModelTest, StateSetterNotifiesOnChangeAndMakesOnlyCardsAndEventsInteractive)
{
    AppModel &model = f.make();
    int changes = 0;
    QObject::connect(&model, &AppModel::hudStateChanged, [&] { ++changes; });
    model.setHudState(HUDState::card(QUuid::createUuid(), "Send deck", std::nullopt));
    model.setHudState(model.hudState());
    model.setHudState(HUDState::toast("Inserted"));
    model.setHudState(HUDState::calendarEvent("e1", "Lunch", "Tue 12:00–13:00"));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(f.hud->interactive, (QList<bool>{true, true, false, true}));
}

TEST_F(AppModelTest, ALaterHideReplacesTheEarlierAndACaptureCancelsIt)
{
    AppModel &model = f.make();
    model.setHudState(HUDState::toast("Inserted"));
    model.scheduleHide(4);
    f.advance(1);
    model.scheduleHide(2);
    f.advance(1.99);
    EXPECT_EQ(shown(), Kind::toast);
    f.advance(0.01);
    EXPECT_EQ(shown(), Kind::hidden);
    EXPECT_EQ(f.hud->hides, 1);
    f.advance(5);
    EXPECT_EQ(f.hud->hides, 1);

    model.setHudState(HUDState::toast("Inserted"));
    model.scheduleHide(1);
    f.press();
    f.advance(2);
    EXPECT_EQ(model.hudState(), HUDState::listening(false));
}

TEST_F(AppModelTest, FocusWeekAlwaysTellsAndSwitchesThePaneOnlyWhenAsked)
{
    AppModel &model = f.make();
    int changes = 0;
    QObject::connect(&model, &AppModel::navigationChanged, [&] { ++changes; });
    const QDateTime day = model.navigation().week.day;
    model.focusWeek(day, false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.navigation().pane, Navigation::Pane::vedizuvizor);
    model.focusWeek(day.addDays(9), true);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(model.navigation().pane, Navigation::Pane::week);
    model.setNavigation(model.navigation());
    EXPECT_EQ(changes, 3);
}

// ---- the hold key ----

TEST_F(AppModelTest, HoldKeyListensLatchesAndIgnoresAPressWhileFlushing)
{
    AppModel &model = f.make();
    f.press();
    EXPECT_EQ(model.hudState(), HUDState::listening(false));
    EXPECT_EQ(f.hud->shows, 1);
    EXPECT_EQ(model.contextHint(), QString("Editor — Notes"));
    ASSERT_TRUE(f.waitFor([&] { return model.session.transcriber().state().kind
                                       == Capture::LiveTranscriber::State::Kind::listening; }));

    // A quick tap, then a second press: latched hands-free.
    f.release(0.1);
    f.monotonic += 0.1;
    f.keys->holdKey(true);
    f.release(0.1);
    EXPECT_EQ(model.hudState(), HUDState::listening(true));
    EXPECT_TRUE(model.latched());

    // The press and release that end it; the flush is held back.
    f.engine->holdFlush = true;
    f.press();
    f.release(0.2);
    ASSERT_TRUE(f.waitFor([&] { return f.engine->flushPending(); }));
    EXPECT_TRUE(model.finalising());
    const QUuid utterance = model.utteranceID();
    f.press();
    EXPECT_EQ(model.hudState(), HUDState::inserting());
    EXPECT_EQ(model.utteranceID(), utterance);
    f.release();
    f.engine->releaseFlush();
    ASSERT_TRUE(f.waitFor([&] { return !model.finalising(); }));
    // Nothing was said: the display hides and no note is written.
    EXPECT_EQ(shown(), Kind::hidden);
    EXPECT_TRUE(model.notes.notes().isEmpty());
}

TEST_F(AppModelTest, NoMicrophoneShowsItsReasonAndHidesFourSecondsLater)
{
    f.microphonePresent = false;
    AppModel &model = f.make();
    f.press();
    ASSERT_TRUE(f.waitFor([&] { return shown() == Kind::trouble; }));
    EXPECT_EQ(shownText(), Capture::LiveTranscriber::noMicrophoneReason);
    expectHiddenAfter(4);
    f.release();
    ASSERT_TRUE(f.waitFor([&] { return !model.finalising(); }));
    EXPECT_EQ(shown(), Kind::trouble) << "the empty utterance shows the reason again";
    EXPECT_TRUE(model.notes.notes().isEmpty());
}

TEST_F(AppModelTest, WithoutSourceContextNoHintAndNoSnapshotAreTaken)
{
    AppModel &model = f.make();
    model.settings.setCaptureSourceContext(false);
    f.press();
    EXPECT_EQ(model.contextHint(), std::nullopt);
    EXPECT_EQ(f.snapshots, 0);
}

// ---- dictation ----

TEST_F(AppModelTest, DictationKeepsTheRawWordsAndPastesTheCleanedText)
{
    AppModel &model = f.make();
    model.settings.setDetectCommitments(false);
    answerCleanup("Hello there, Dana.");
    f.speak("hello there dana");
    ASSERT_TRUE(f.waitFor([&] { return f.inserter.calls.size() == 1; }));
    EXPECT_EQ(f.inserter.calls[0].text, QString("Hello there, Dana."));
    ASSERT_TRUE(f.inserter.calls[0].target);
    EXPECT_EQ(f.inserter.calls[0].target->pid, 4242);
    EXPECT_EQ(f.inserter.calls[0].timing.settleMS, 140);
    EXPECT_EQ(f.inserter.calls[0].timing.verifyDelayMS, 420);
    EXPECT_EQ(f.inserter.calls[0].timing.keyGapMS, 10);
    EXPECT_EQ(noteTexts(model.notes), QStringList{"hello there dana"});
    EXPECT_EQ(model.lastDictation(), QString("Hello there, Dana."));
    EXPECT_EQ(model.stats.model().totalWords, 3);
    EXPECT_EQ(std::get<bool>(f.last("commitment_gate").at("passed")), false);
    ASSERT_TRUE(f.waitFor([&] { return shown() == Kind::toast; }));
    EXPECT_EQ(shownText(), QString("Inserted"));
    expectHiddenAfter(1.4);
}

TEST_F(AppModelTest, InsertionOutcomesAndFailedCleanupShowTheirTexts)
{
    struct Case {
        Inserter::Outcome outcome;
        bool confirmed;
        Kind kind;
        const char *text;
        double hideAfter;
    };
    const Case cases[] = {
        {Inserter::Outcome::inserted, true, Kind::toast, "Inserted", 1.4},
        {Inserter::Outcome::inserted, false, Kind::toast, "Inserted · check the final words", 1.4},
        {Inserter::Outcome::insertedClipboardEmpty, true, Kind::toast, "Inserted", 1.4},
        {Inserter::Outcome::insertedClipboardKept, true, Kind::toast, "Inserted — clipboard kept as-is", 1.4},
        {Inserter::Outcome::insertionUnverified, false, Kind::toast, "Paste sent · text kept on the Board", 1.4},
        {Inserter::Outcome::notInserted, true, Kind::trouble, "Couldn’t insert · copy from Crayoned’s menu", 5},
    };
    AppModel &model = f.make();
    model.settings.setDetectCommitments(false);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        f.inserter.outcome = c.outcome;
        f.engine->confirmed = c.confirmed;
        // The clean-up fails: the raw words are pasted.
        f.backend.backend.script("api/cleanup", StubBackend::Answer::error(500, "boom"));
        const QString words = QString("words number %1").arg(++n);
        f.speak(words);
        ASSERT_TRUE(f.waitFor([&] { return f.inserter.calls.size() == n && shown() != Kind::inserting; }));
        EXPECT_EQ(f.inserter.calls.last().text, words);
        EXPECT_EQ(shown(), c.kind);
        EXPECT_EQ(shownText(), QString::fromUtf8(c.text));
        expectHiddenAfter(c.hideAfter);
    }
}

TEST_F(AppModelTest, OddAndLongWordsArePastedAsGiven)
{
    AppModel &model = f.make();
    model.settings.setDetectCommitments(false);
    const QString odd = QString("smile \U0001F600 tab\tbell\x07 ") + QString(100000, QChar('x'));
    answerCleanup(odd);
    f.speak(odd);
    ASSERT_TRUE(f.waitFor([&] { return f.inserter.calls.size() == 1; }));
    EXPECT_EQ(f.inserter.calls[0].text, odd);
    EXPECT_EQ(noteTexts(model.notes), QStringList{odd.trimmed()});
}

TEST_F(AppModelTest, TwoQuickDictationsPasteInOrderAndOnlyTheSecondShowsItsToast)
{
    AppModel &model = f.make();
    model.settings.setDetectCommitments(false);
    f.backend.backend.script("api/cleanup",
                             StubBackend::Answer::json(200, QJsonObject{{"text", "First."}}).after(std::chrono::milliseconds(300)));
    answerCleanup("Second.");
    f.speak("first words");
    f.speak("second words");
    ASSERT_TRUE(f.waitFor([&] { return f.inserter.calls.size() == 2 && shown() == Kind::toast; }));
    EXPECT_EQ(f.inserter.calls[0].text, QString("First."));
    EXPECT_EQ(f.inserter.calls[1].text, QString("Second."));
    EXPECT_EQ(f.hud->shows, 2);
    EXPECT_EQ(model.lastDictation(), QString("Second."));
    // The first insertion's toast never showed: it finished first but was
    // no longer the latest capture.
    expectHiddenAfter(1.4);
}

TEST_F(AppModelTest, CopyingADictationShowsItOnlyWhenTheClipboardTookIt)
{
    AppModel &model = f.make();
    model.copyDictation("copied words");
    EXPECT_EQ(shownText(), QString("Copied · paste where you need it"));
    EXPECT_EQ(f.hud->shows, 1);
    expectHiddenAfter(2);

    f.clipboardTakes = false;
    model.copyDictation("refused");
    EXPECT_EQ(shown(), Kind::hidden);
    EXPECT_EQ(f.copied, (QStringList{"copied words", "refused"}));
}

// ---- cards ----

class CardTest : public AppModelTest {
protected:
    const QString spoken = "I'll send the deck to Dana by Friday";
    QJsonObject result(double confidence) const
    {
        return {{"fire", true}, {"confidence", confidence}, {"promise", "send the deck to Dana by Friday"},
                {"nextAction", "Send deck"}, {"due", QJsonObject{{"date", "2026-01-09"}}}, {"kind", "deliverable"}};
    }
};

TEST_F(CardTest, AVerifiedPromiseBecomesAHeldCardThatIsSyncedAndShown)
{
    f.serveSync();
    f.snapshot.source.appName = "Editor";
    f.snapshot.source.bundleID = "org.example.Editor";
    f.snapshot.text = Cards::CardSourceText(QUuid(), QString("the snippet"), std::nullopt, f.clock.now());
    AppModel &model = f.make();
    answerCleanup("I'll send the deck to Dana by Friday.");
    f.backend.backend.script("api/commitment", StubBackend::Answer::json(200, result(0.9)));

    f.speak(spoken);
    ASSERT_TRUE(f.waitFor([&] { return model.newCardsBadge() == 1; }));
    EXPECT_EQ(f.inserter.calls.size(), 1);
    EXPECT_EQ(f.inserter.calls[0].text, QString("I'll send the deck to Dana by Friday."));
    EXPECT_EQ(noteTexts(model.notes), QStringList{spoken});

    const QList<Cards::Card> cards = model.notes.cards();
    ASSERT_EQ(cards.size(), 1);
    const Cards::Card &card = cards[0];
    EXPECT_EQ(card.promise, QString("send the deck to Dana by Friday"));
    EXPECT_EQ(card.nextAction, QString("Send deck"));
    ASSERT_TRUE(card.source);
    EXPECT_EQ(card.source->bundleID, QString("org.example.Editor"));
    EXPECT_EQ(CardSourceTextStore::load(card.id)->snippet(), QString("the snippet"));
    const QList<Cards::CardEvent> log = model.notes.note(card.id)->card->events();
    QStringList types;
    for (const auto &event : log)
        types.append(event.payload.type());
    types.sort(); // one clock reading: the log orders same-time events its own way
    EXPECT_EQ(types, (QStringList{"created", "due_set", "hold_placed", "next_action_set"}));
    const auto createdAt = std::find_if(log.begin(), log.end(), [](const Cards::CardEvent &e) {
        return e.payload.as<Cards::CardEvent::Created>() != nullptr;
    });
    ASSERT_NE(createdAt, log.end());
    const auto *created = createdAt->payload.as<Cards::CardEvent::Created>();
    EXPECT_EQ(created->dictation, QString("I'll send the deck to Dana by Friday."));

    // The tentative half hour at nine in Berlin, linked to the card.
    const auto events = f.calendarStore->allEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].start, AppModelFixture::utc(2026, 1, 9, 8));
    EXPECT_EQ(events[0].end, AppModelFixture::utc(2026, 1, 9, 8, 30));
    EXPECT_EQ(events[0].availability, Platform::EventAvailability::Tentative);
    EXPECT_EQ(events[0].url, CalendarService::cardURL(card.id));
    EXPECT_EQ(card.holdEventID, events[0].identifier);

    EXPECT_EQ(f.events().count("first_card_created"), 1);
    const auto created_ = f.last("card_created");
    EXPECT_EQ(std::get<bool>(created_.at("held")), true);
    EXPECT_EQ(std::get<QString>(created_.at("source_app")), QString("org.example.Editor"));
    EXPECT_EQ(std::get<QString>(created_.at("confidence_bucket")), QString("0.9-0.95"));
    EXPECT_EQ(std::get<bool>(f.last("commitment_evaluated").at("verified_span")), true);

    // Shown over the insertion toast, then hidden 4 s later.
    ASSERT_EQ(shown(), Kind::card);
    EXPECT_EQ(model.hudState().as<HUDState::Card>()->id, card.id);
    EXPECT_TRUE(model.hudState().as<HUDState::Card>()->held.has_value());
    expectHiddenAfter(4);

    // On its way to the other devices.
    ASSERT_TRUE(f.waitFor([&] {
        for (const auto &entry : model.notes.dirtySnapshot())
            if (entry.note.id() == card.id)
                return false;
        return true;
    }));

    // A second card is not reported as the first.
    answerCleanup("Again.");
    f.backend.backend.script("api/commitment", StubBackend::Answer::json(200, result(0.9)));
    f.speak(spoken);
    ASSERT_TRUE(f.waitFor([&] { return model.newCardsBadge() == 2; }));
    EXPECT_EQ(f.events().count("first_card_created"), 1);
}

TEST_F(CardTest, UnverifiedOrFailedAnswersMakeNoCard)
{
    struct Case {
        const char *name;
        StubBackend::Answer answer;
        const char *bucket;
        bool verifiedSpan;
    };
    const Case cases[] = {
        {"below the floor", StubBackend::Answer::json(200, result(0.84)), "<0.85", false},
        {"promise not spoken",
         StubBackend::Answer::json(200, QJsonObject{{"fire", true}, {"confidence", 0.9}, {"promise", "call the bank"}}),
         "0.9-0.95", false},
        {"no promise", StubBackend::Answer::json(200, QJsonObject{{"fire", false}, {"confidence", 0.2}}), "<0.85", true},
        {"backend failure", StubBackend::Answer::error(500, "down"), "none", true},
        {"undecodable", StubBackend::Answer::raw(200, "{\"fire\": \"yes\"}", "application/json"), "none", true},
    };
    AppModel &model = f.make();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.backend.backend.script("api/commitment", c.answer);
        const qsizetype before = f.events().count("commitment_evaluated");
        f.speak(spoken);
        ASSERT_TRUE(f.waitFor([&] { return f.events().count("commitment_evaluated") == before + 1; }));
        const auto evaluated = f.last("commitment_evaluated");
        EXPECT_EQ(std::get<bool>(evaluated.at("fired")), false);
        EXPECT_EQ(std::get<QString>(evaluated.at("confidence_bucket")), QString(c.bucket));
        EXPECT_EQ(std::get<bool>(evaluated.at("verified_span")), c.verifiedSpan);
        EXPECT_TRUE(model.notes.cards().isEmpty());
        EXPECT_EQ(shown(), Kind::toast);
        expectHiddenAfter(2.5);
    }
    EXPECT_EQ(model.newCardsBadge(), 0);
}

TEST_F(CardTest, ACardWithoutAHoldIsKeptQuietlyAndANewCaptureKeepsTheDisplay)
{
    // No calendar access: the due date stays, no hold, and under the
    // model's policy the toast only says the card was kept.
    f.calendarStore->setAuthorizationStatus(Platform::CalendarAuthorization::Denied);
    AppModel &model = f.make();
    f.backend.backend.script("api/commitment", StubBackend::Answer::json(200, result(0.95)));
    f.speak(spoken);
    ASSERT_TRUE(f.waitFor([&] { return model.newCardsBadge() == 1; }));
    const Cards::Card card = model.notes.cards().first();
    EXPECT_TRUE(card.due.has_value());
    EXPECT_FALSE(card.holdEventID.has_value());
    EXPECT_EQ(shownText(), QString("Inserted · card kept"));
    expectHiddenAfter(1.6);

    // A capture begun before the card is made: counted, never shown.
    f.backend.backend.script("api/commitment",
                             StubBackend::Answer::json(200, result(0.95)).after(std::chrono::milliseconds(300)));
    f.speak(spoken);
    f.press();
    ASSERT_TRUE(f.waitFor([&] { return model.newCardsBadge() == 2; }));
    EXPECT_EQ(model.hudState(), HUDState::listening(false));
}

// ---- brain dump ----

TEST_F(AppModelTest, BrainDumpHoldsItsEventsAndListsThem)
{
    AppModel &model = f.make();
    f.backend.backend.script("api/braindump",
                             braindump({braindumpEvent("Dentist", "2026-01-06", "10:00", 60),
                                        braindumpEvent("Gym", "2026-01-07", "18:30", 45)}));
    f.speak("crayon in dentist tuesday at ten and gym wednesday evening");
    EXPECT_EQ(model.hudState(), HUDState::crayoning());
    ASSERT_TRUE(f.waitFor([&] { return shown() == Kind::toast; }));
    const auto events = f.calendarStore->allEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].availability, Platform::EventAvailability::Tentative);
    EXPECT_EQ(events[0].start, AppModelFixture::utc(2026, 1, 6, 9));
    QStringList holds;
    for (const auto &note : model.notes.notes())
        if (note.kind == Board::Note::Kind::hold)
            holds.append(note.text);
    EXPECT_EQ(holds.size(), 2);
    EXPECT_TRUE(holds.contains("Dentist"));
    EXPECT_TRUE(shownText().startsWith("Held — Dentist · "));
    EXPECT_TRUE(shownText().contains("  ·  Gym · "));
    EXPECT_TRUE(noteTexts(model.notes).isEmpty());
    EXPECT_TRUE(f.inserter.calls.isEmpty());
    expectHiddenAfter(2.2);
}

TEST(AppModelBrainDump, WordsThatCantBeHeldAreKeptAsANote)
{
    struct Case {
        const char *name;
        std::optional<StubBackend::Answer> answer; // none: the model has no backend address
        bool calendarAccess;
        const char *text;
        double hideAfter;
    };
    const Case cases[] = {
        {"no calendar access", braindump({braindumpEvent("Dentist", "2026-01-06", "10:00", 60)}), false,
         "Connect your calendar in Crayoned first", 3},
        {"backend failure", StubBackend::Answer::error(500, "down"), true,
         "Couldn't reach the scheduling brain — kept your words", 3},
        {"undecodable answer", StubBackend::Answer::raw(200, "[1]", "application/json"), true,
         "Couldn't reach the scheduling brain — kept your words", 3},
        {"nothing usable", braindump({QJsonObject{{"title", "Lunch"}, {"date", "someday"}}}), true,
         "Nothing to crayon in — kept on the Board", 2},
        {"no backend address", std::nullopt, true, "Couldn't reach the scheduling brain — kept your words", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppModelFixture g;
        g.calendarStore->setAuthorizationStatus(c.calendarAccess ? Platform::CalendarAuthorization::FullAccess
                                                                 : Platform::CalendarAuthorization::Denied);
        const QJsonObject configured{{"APPAPIBaseURL", g.backend.backend.baseURL().toString()},
                                     {"APPSpeechStreamingURL", "ws://127.0.0.1:9/v3/ws"}};
        if (c.answer) {
            g.backend.backend.script("api/braindump", *c.answer);
        } else {
            // The model is made without an address; the speech token still comes.
            g.backend.info.set(QJsonObject{{"APPSpeechStreamingURL", "ws://127.0.0.1:9/v3/ws"}});
        }
        AppModel &model = g.make();
        g.backend.info.set(configured);
        g.speak("crayon in dentist on tuesday at ten");
        ASSERT_TRUE(g.waitFor([&] { return model.hudState().kind() != Kind::crayoning; }));
        const HUDState &state = model.hudState();
        const QString text = state.as<HUDState::Toast>() ? state.as<HUDState::Toast>()->text
                                                         : state.as<HUDState::Trouble>()->text;
        EXPECT_EQ(text, QString(c.text));
        EXPECT_TRUE(g.calendarStore->allEvents().isEmpty());
        EXPECT_EQ(noteTexts(model.notes), QStringList{"crayon in dentist on tuesday at ten"});
        if (!c.answer) {
            EXPECT_TRUE(g.backend.backend.requests("api/braindump").isEmpty());
        }
        g.advance(c.hideAfter - 0.01);
        EXPECT_NE(model.hudState().kind(), Kind::hidden);
        g.advance(0.01);
        EXPECT_EQ(model.hudState().kind(), Kind::hidden);
    }
}

TEST_F(AppModelTest, QuestionsAreAnsweredInTurnAndNoEventIsHeldTwice)
{
    AppModel &model = f.make();
    f.backend.backend.script("api/braindump", braindump({braindumpEvent("Dentist", "2026-01-06", "10:00", 60)},
                                                        {"Which gym?", "  ", "How long?"}));
    f.speak("crayon in dentist tuesday and the gym");
    ASSERT_TRUE(f.waitFor([&] { return shown() == Kind::question; }));
    EXPECT_EQ(shownText(), QString("Which gym?"));
    EXPECT_EQ(f.calendarStore->allEvents().size(), 1);

    f.speak("the one downtown");
    EXPECT_EQ(shownText(), QString("How long?")) << "a blank question is skipped";
    f.backend.backend.script("api/braindump", braindump({braindumpEvent("Dentist", "2026-01-06", "10:00", 60),
                                                         braindumpEvent("Gym", "2026-01-07", "18:00", 60)}));
    f.speak("crayon in an hour");
    ASSERT_TRUE(f.waitFor([&] { return shown() == Kind::toast; }));

    const auto requests = f.backend.backend.requests("api/braindump");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].json.value("transcript").toString(),
              QString("crayon in dentist tuesday and the gym\nQ: Which gym?\nA: the one downtown\nQ: How long?\n"
                      "A: crayon in an hour"));
    EXPECT_EQ(f.calendarStore->allEvents().size(), 2) << "the dentist is held once";
    EXPECT_TRUE(shownText().startsWith("Held — Dentist · "));
    EXPECT_TRUE(shownText().contains("  ·  Gym · "));
    EXPECT_EQ(model.pendingConversation(), std::nullopt);
}

TEST_F(AppModelTest, AQuestionNotOnScreenNeverTakesTheWords)
{
    AppModel &model = f.make();
    model.settings.setDetectCommitments(false);
    f.backend.backend.script("api/braindump", braindump({}, {"Which day?"}));
    f.speak("crayon in the dentist");
    ASSERT_TRUE(f.waitFor([&] { return shown() == Kind::question; }));

    // Something else took the display: the next capture is a dictation and
    // the conversation's words are kept.
    model.copyDictation("other");
    answerCleanup("Hello.");
    f.speak("hello");
    ASSERT_TRUE(f.waitFor([&] { return f.inserter.calls.size() == 1; }));
    EXPECT_EQ(f.inserter.calls[0].text, QString("Hello."));
    EXPECT_EQ(model.pendingConversation(), std::nullopt);
    QStringList kept = noteTexts(model.notes);
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"crayon in the dentist", "hello"}));
    EXPECT_EQ(f.backend.backend.requests("api/braindump").size(), 1);
}

// ---- end to end ----

TEST(AppModelEndToEnd, HoldKeySpeechAndReleasePasteTheCleanedWords)
{
    TestSupport::StubSpeechServer speech;
    speech.onForceEndpoint = {TestSupport::StubSpeechServer::turn(0, "send the deck to dana", true, true)};
    AppModelFixture f;
    f.backend.info.set(QJsonObject{{"APPAPIBaseURL", f.backend.backend.baseURL().toString()},
                                   {"APPSpeechStreamingURL", speech.url().toString()}});
    f.backend.backend.script("api/cleanup", StubBackend::Answer::json(200, QJsonObject{{"text", "Send the deck to Dana."}}));
    AppModel::Environment env = f.environment();
    env.transcriber.makeEngine = nullptr; // the real streaming engine
    f.model = std::make_unique<AppModel>(env);
    f.model->settings.setDetectCommitments(false);
    f.model->start();

    f.press();
    ASSERT_TRUE(f.waitFor([&] { return speech.connectionCount() == 1; }));
    EXPECT_EQ(speech.queries[0].queryItemValue("token"), QString("speech-token"));
    speech.sendText(TestSupport::StubSpeechServer::turn(0, "send the deck"));
    f.release();
    ASSERT_TRUE(f.waitFor([&] { return f.inserter.calls.size() == 1; }));
    EXPECT_EQ(f.inserter.calls[0].text, QString("Send the deck to Dana."));
    EXPECT_EQ(f.backend.backend.requests("api/cleanup")[0].json.value("transcript").toString(),
              QString("send the deck to dana"));
    f.model.reset();
}

} // namespace
