#include "Tests/Support/AppModelFixture.h"

#include "APPKit/Board/DemoBoard.h"
#include "Platform/Capabilities.h"
#include "Sources/Messages/ImportedCard.h"
#include "Sources/Services/CardSourceTextStore.h"
#include "Tests/Support/ChatDatabaseBuilder.h"
#include "Tests/Support/QtPrinters.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

using TestSupport::AppModelFixture;
using Cards::CardEvent;

namespace {

// One property of the last event of that name; an empty text when missing.
Platform::AnalyticsValue prop(const AppModelFixture &f, const QString &event, const QString &key)
{
    const auto properties = f.last(event);
    const auto it = properties.find(key);
    return it == properties.end() ? Platform::AnalyticsValue(QString()) : it->second;
}
using V = Platform::AnalyticsValue;

// The number of events of one kind in a card's log.
template <typename Kind>
int count(const Board::NotesStore &store, const QUuid &id)
{
    int n = 0;
    for (const auto &entry : store.entries())
        if (entry.note.id() == id && entry.note.card)
            for (const auto &event : entry.note.card->events())
                n += std::holds_alternative<Kind>(event.payload.value()) ? 1 : 0;
    return n;
}

class CardOperationsTest : public ::testing::Test {
protected:
    AppModelFixture f;
    AppModel *model = nullptr;

    void SetUp() override { model = &f.make(); }

    QUuid addCard(const QString &promise = "send the deck", std::optional<Cards::CardSource> source = std::nullopt,
                  std::optional<QDateTime> at = std::nullopt)
    {
        const QUuid id = QUuid::createUuid();
        CardEvent::Created created;
        created.promise = promise;
        created.source = std::move(source);
        model->notes.addCard(id, CardEvent{QUuid::createUuid(), at.value_or(f.clock.now()), CardEvent::Actor::mac(), created});
        return id;
    }
    // A card with a due date tomorrow and its hold in the calendar.
    QUuid heldCard()
    {
        const QUuid id = addCard();
        tick();
        model->setDue(Cards::DueDate{"2026-01-06", QString("10:00"), "Europe/Berlin"}, id);
        tick();
        EXPECT_TRUE(model->notes.card(id)->holdEventID.has_value());
        return id;
    }
    Cards::Card card(const QUuid &id) { return *model->notes.card(id); }
    // A card's log is ordered by time: each step a second later.
    void tick() { f.clock.advance(std::chrono::seconds(1)); }
};

// ---- closing, reopening, next action, due date and holds ----

TEST_F(CardOperationsTest, ClosingAndReopeningMoveTheHoldWithTheCard)
{
    const QUuid id = heldCard();
    const QString hold = *card(id).holdEventID;
    auto before = f.events().size();

    tick();
    model->reopen(id); // an open card
    EXPECT_EQ(f.events().size(), before);

    tick();
    model->close(id);
    EXPECT_FALSE(card(id).isOpen());
    EXPECT_FALSE(card(id).holdEventID);
    EXPECT_TRUE(f.calendarStore->allEvents().isEmpty());
    EXPECT_EQ(count<CardEvent::HoldRemoved>(model->notes, id), 1);
    EXPECT_EQ(prop(f, "card_closed", "via"), V(QString("detail")));

    before = f.events().size();
    tick();
    model->close(id); // already closed
    EXPECT_EQ(f.events().size(), before);

    f.clock.advance(std::chrono::seconds(88));
    tick();
    model->reopen(id); // due tomorrow: a new hold
    EXPECT_TRUE(card(id).isOpen());
    ASSERT_TRUE(card(id).holdEventID);
    EXPECT_NE(*card(id).holdEventID, hold);
    EXPECT_EQ(prop(f, "card_reopened", "closed_for_s"), V(qint64(90)));

    // Past due: only the reopen.
    const QUuid late = addCard();
    tick();
    model->setDue(Cards::DueDate{"2026-01-02", std::nullopt, "Europe/Berlin"}, late);
    tick();
    model->close(late);
    const int placed = count<CardEvent::HoldPlaced>(model->notes, late);
    tick();
    model->reopen(late);
    EXPECT_TRUE(card(late).isOpen());
    EXPECT_EQ(count<CardEvent::HoldPlaced>(model->notes, late), placed);
}

TEST_F(CardOperationsTest, AHoldThatCantBeRemovedNeverKeepsTheCardOpen)
{
    for (const bool rubOut : {false, true}) {
        const QUuid id = heldCard();
        f.calendarStore->setRemoveFailure(QString("read-only"));
        rubOut ? model->rubOut(id) : model->close(id);
        f.calendarStore->setRemoveFailure(std::nullopt);
        if (rubOut)
            EXPECT_FALSE(model->notes.card(id));
        else
            EXPECT_FALSE(card(id).isOpen());
        EXPECT_EQ(model->calendar.lastError(), CalendarService::holdLeftInCalendarText);
        EXPECT_EQ(model->calendar.errorCardID(), id);
    }
    EXPECT_EQ(f.calendarStore->allEvents().size(), 2) << "the entries stay; the user was told";
}

TEST_F(CardOperationsTest, DemoCardsNeverTouchTheCalendar)
{
    const QUuid id = heldCard();
    model->settings.setDemoMode(true);
    // The same id on the demo board, carrying the hold id.
    model->demoNotes.addCard(id, model->notes.entries().first().note.card->events().first());
    model->demoNotes.append(CardEvent{QUuid::createUuid(), f.clock.now(), CardEvent::Actor::system(),
                                      CardEvent::HoldPlaced{*card(id).holdEventID}},
                            id);
    const int removes = f.calendarStore->removeCount();
    model->close(id);
    model->reopen(id);
    model->rubOut(id);
    EXPECT_EQ(f.calendarStore->removeCount(), removes);
    EXPECT_EQ(f.calendarStore->allEvents().size(), 1);
    EXPECT_TRUE(model->isDemoCard(QUuid::createUuid()));
}

TEST_F(CardOperationsTest, NextActionAndDueDateAppendOnlyRealChanges)
{
    const QUuid id = heldCard();
    const QString hold = *card(id).holdEventID;

    tick();
    model->setNextAction(QString("   \n"), id); // none on none
    EXPECT_EQ(count<CardEvent::NextActionSet>(model->notes, id), 0);
    tick();
    model->setNextAction(QString("  Send deck "), id);
    EXPECT_EQ(card(id).nextAction, "Send deck");
    tick();
    model->setNextAction(QString("Send deck"), id);
    EXPECT_EQ(count<CardEvent::NextActionSet>(model->notes, id), 1);
    tick();
    model->setNextAction(QString(" "), id); // clears
    EXPECT_FALSE(card(id).nextAction);
    EXPECT_EQ(count<CardEvent::NextActionSet>(model->notes, id), 2);

    tick();
    model->setDue(card(id).due, id);
    EXPECT_EQ(count<CardEvent::DueSet>(model->notes, id), 1);

    // A changed due date rewrites the hold in place.
    tick();
    model->setDue(Cards::DueDate{"2026-01-07", QString("10:00"), "Europe/Berlin"}, id);
    EXPECT_EQ(card(id).holdEventID, hold);
    EXPECT_EQ(count<CardEvent::HoldPlaced>(model->notes, id), 1);
    EXPECT_EQ(f.calendarStore->allEvents().first().start.date(), QDate(2026, 1, 7));

    // The user deleted the hold in the calendar: a fresh one replaces it.
    f.calendarStore->clearEvents();
    tick();
    model->setDue(Cards::DueDate{"2026-01-08", QString("10:00"), "Europe/Berlin"}, id);
    ASSERT_TRUE(card(id).holdEventID);
    EXPECT_NE(*card(id).holdEventID, hold);
    EXPECT_EQ(count<CardEvent::HoldRemoved>(model->notes, id), 1);
    EXPECT_EQ(count<CardEvent::HoldPlaced>(model->notes, id), 2);

    // No due date: no hold.
    tick();
    model->setDue(std::nullopt, id);
    EXPECT_FALSE(card(id).holdEventID);
    EXPECT_TRUE(f.calendarStore->allEvents().isEmpty());
}

TEST_F(CardOperationsTest, RubbingOutRemovesTextAndClearsOnlyItsOwnSelection)
{
    const QUuid kept = addCard("other");
    const QUuid id = addCard();
    CardSourceTextStore::save(Cards::CardSourceText(id, "words", std::nullopt, f.clock.now()));
    model->open(kept, AppModel::CardOpenVia::unprompted);
    model->rubOut(id);
    EXPECT_EQ(model->navigation().selectedCardID, kept);
    EXPECT_FALSE(CardSourceTextStore::load(id));
    EXPECT_FALSE(model->notes.card(id));
    EXPECT_TRUE(model->notes.hasEntry(id)) << "a tombstone for sync";
    EXPECT_EQ(prop(f, "card_rubbed_out", "opened"), V(false));

    model->rubOut(kept);
    EXPECT_FALSE(model->navigation().selectedCardID);
}

// ---- sources, briefs and hand-offs ----

TEST_F(CardOperationsTest, OnlySourceLinksThatReopenASourceAreOpened)
{
    QList<QUrl> opened;
    bool accepts = true;
    f.model.reset();
    auto env = f.environment();
    env.openURL = [&](const QUrl &url) { opened.append(url); return accepts; };
    f.model = std::make_unique<AppModel>(env);
    model = f.model.get();

    struct Case {
        QString link;
        std::optional<QString> via; // none: nothing opens and nothing is appended
    } cases[] = {
        {"imessage://", "app_switch_heuristic"},
        {"https://mail.example.test/thread/1", "deeplink"},
        {"slack://channel?id=C1", "app_switch_heuristic"},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
    };
    for (const auto &c : cases) {
        opened.clear();
        Cards::CardSource source{"App", QString("org.example.App")};
        source.deepLink = QUrl(c.link);
        const QUuid id = addCard("p", source);
        model->openSource(id);
        EXPECT_EQ(opened.size(), c.via ? 1 : 0) << c.link.toStdString();
        EXPECT_EQ(card(id).sourceVisits, c.via ? 1 : 0) << c.link.toStdString();
        if (c.via)
            EXPECT_EQ(prop(f, "card_source_visited", "via"), V(*c.via));
    }
    // A link the desktop can't open is no visit.
    accepts = false;
    Cards::CardSource source{"App", QString("org.example.App")};
    source.deepLink = QUrl("https://example.test");
    const QUuid refused = addCard("p", source);
    model->openSource(refused);
    EXPECT_EQ(card(refused).sourceVisits, 0);
}

TEST_F(CardOperationsTest, ABriefListsTheSixNewestCardsOfItsThread)
{
    Cards::CardSource thread{"Slack", QString("com.tinyspeck.slackmacgap")};
    thread.threadHint = QString("#launch");
    const QUuid id = addCard("main promise", thread, f.clock.now().addDays(-10));
    for (int i = 0; i < 7; ++i)
        addCard(QString("related %1").arg(i), thread, f.clock.now().addDays(-i));
    // A corrupt source-text file: no text, the brief goes on.
    QDir().mkpath(CardSourceTextStore::directory());
    QFile corrupt(CardSourceTextStore::filePath(id));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("{not json");
    corrupt.close();

    const auto brief = model->markdown(id);
    ASSERT_TRUE(brief);
    EXPECT_TRUE(brief->contains("main promise"));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(brief->contains(QString("related %1").arg(i))) << i;
    EXPECT_FALSE(brief->contains("related 6"));
    EXPECT_FALSE(model->markdown(QUuid::createUuid()));
}

TEST_F(CardOperationsTest, ADemoCardsBriefCarriesItsDemoConversation)
{
    model->settings.setDemoMode(true);
    Board::DemoBoard::seed(model->demoNotes, Support::Calendar(QStringLiteral("Europe/Berlin")));
    std::optional<QUuid> greta;
    for (const auto &c : model->demoNotes.cards())
        if (c.source && c.source->threadHint == "Greta Polanski")
            greta = c.id;
    ASSERT_TRUE(greta);
    const auto brief = model->markdown(*greta);
    ASSERT_TRUE(brief);
    EXPECT_TRUE(brief->contains("Finance needs the project reference ONB-24"));
}

TEST_F(CardOperationsTest, AHandOffRecordsItsOutcome)
{
    std::optional<HandoffRunner::HandoffError> answer;
    QString delivered;
    f.model.reset();
    auto env = f.environment();
    env.handOff = [&](Cards::CardHandoff::Target, QUuid, QString markdown)
        -> QCoro::Task<std::optional<HandoffRunner::HandoffError>> {
        delivered = markdown;
        co_return answer;
    };
    f.model = std::make_unique<AppModel>(env);
    model = f.model.get();
    const QUuid id = addCard("write the summary");
    const Cards::CardHandoff::Target target{"claude-web", "Claude", Cards::CardHandoff::Kind::webPrefill};

    EXPECT_TRUE(QCoro::waitFor(model->handOff(id, target)));
    EXPECT_TRUE(delivered.contains("write the summary"));
    EXPECT_EQ(card(id).handoffs.size(), 1);
    EXPECT_EQ(prop(f, "card_handoff", "kind"), V(QString("webPrefill")));

    answer = HandoffRunner::HandoffError{HandoffRunner::HandoffError::Kind::notConfigured};
    EXPECT_FALSE(QCoro::waitFor(model->handOff(id, target)));
    EXPECT_EQ(card(id).handoffs.size(), 1);
    EXPECT_EQ(prop(f, "card_handoff", "ok"), V(false));
    EXPECT_EQ(prop(f, "failure", "kind"), V(QString("handoff_failed")));
    EXPECT_FALSE(QCoro::waitFor(model->handOff(QUuid::createUuid(), target)));
}

// ---- imports and holds left by other devices ----

TEST_F(CardOperationsTest, AMessageIsImportedOnceAndRaisesTheBadge)
{
    Messages::MessagesDatabase::Row row{"I'll send the contract tomorrow", f.clock.now(), "+15550100"};
    row.guid = "guid-1";
    model->makeImportedCard("send the contract tomorrow", QString("Send contract"), 0.97, row);
    model->makeImportedCard("send the contract tomorrow", QString("Send contract"), 0.97, row);
    EXPECT_EQ(model->notes.cards().size(), 1);
    EXPECT_EQ(model->newCardsBadge(), 1);
    model->rubOut(Messages::importedCardID(row));
    model->makeImportedCard("send the contract tomorrow", std::nullopt, 0.97, row);
    EXPECT_TRUE(model->notes.cards().isEmpty());
    EXPECT_EQ(model->newCardsBadge(), 1);
}

TEST_F(CardOperationsTest, HoldsOfCardsGoneElsewhereLeaveThisCalendar)
{
    const QUuid gone = heldCard();
    const QUuid open = heldCard();
    // An event linking to a card this board doesn't know stays.
    Platform::CalendarEvent stranger = f.calendarStore->allEvents().first();
    stranger.identifier.clear();
    stranger.url = CalendarService::cardURL(QUuid::createUuid());
    QString error;
    f.calendarStore->saveEvent(stranger, &error);
    ASSERT_EQ(f.calendarStore->allEvents().size(), 3);

    // Sync brought a tombstone for one card.
    model->notes.remove(gone);
    model->removeHoldsLeftElsewhere();
    EXPECT_EQ(f.calendarStore->allEvents().size(), 2);
    for (const auto &event : f.calendarStore->allEvents())
        EXPECT_NE(CalendarService::cardID(event), gone);
    EXPECT_TRUE(card(open).holdEventID);
}

// ---- card links ----

TEST_F(CardOperationsTest, CardLinksOpenOnlyCardsOfTheBoard)
{
    int raised = 0;
    model->makeMainWindow = [&]() -> QWidget * { ++raised; return new QWidget; };
    const QUuid id = addCard();
    const auto before = f.events().size();

    model->handle(QUrl("crayoned://card/not-a-uuid"));
    model->handle(QUrl("crayoned://elsewhere/path"));
    model->handle(QUrl("crayoned://card/" + QUuid::createUuid().toString(QUuid::WithoutBraces)));
    EXPECT_FALSE(model->navigation().selectedCardID);
    EXPECT_EQ(f.events().size(), before);

    model->handle(QUrl("CRAYONED://CARD/" + id.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_EQ(model->navigation().selectedCardID, id);
    EXPECT_EQ(model->navigation().pane, Navigation::Pane::board);
    EXPECT_EQ(prop(f, "card_opened", "via"), V(QString("calendar")));
    EXPECT_EQ(raised, 1);
}

// ---- export, import and practice ----

TEST_F(CardOperationsTest, ExportAsksWhereAndWritesOnlyWhenChosen)
{
    std::optional<QString> choice;
    QList<QWidget *> parents;
    QString proposed;
    f.model.reset();
    auto env = f.environment();
    env.chooseExportFile = [&](QWidget *parent, QString name, QString) -> QCoro::Task<std::optional<QString>> {
        parents.append(parent);
        proposed = name;
        co_return choice;
    };
    f.model = std::make_unique<AppModel>(env);
    model = f.model.get();
    addCard("exported promise");
    const QString path = f.dir.filePath("export.json");

    EXPECT_EQ(QCoro::waitFor(model->exportEvidence()), EvidenceExportOutcome::cancelled());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(parents, QList<QWidget *>{nullptr}) << "stands alone without a main window";
    EXPECT_EQ(proposed, "Crayoned evidence 2026-01-05.json");

    choice = path;
    EXPECT_EQ(QCoro::waitFor(model->exportEvidence()), EvidenceExportOutcome::saved(QUrl::fromLocalFile(path)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("exported promise"));

    // A target that can't be written: a path under a plain file.
    QFile blocker(f.dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    choice = f.dir.filePath("blocker/export.json");
    EXPECT_EQ(QCoro::waitFor(model->exportEvidence()).kind, EvidenceExportOutcome::Kind::failed);
}

TEST(AppModelMessagesImport, TheImportStartsOnlyWhenEverythingAllowsIt)
{
    struct Case {
        const char *name;
        bool detect, capable, importSwitch, fullDisk;
        OnboardingModel::ImportState::Kind expected;
    } cases[] = {
        {"detection off", false, true, true, true, OnboardingModel::ImportState::Kind::idle},
        {"no database path", true, false, true, true, OnboardingModel::ImportState::Kind::unavailable},
        {"switch off", true, true, false, true, OnboardingModel::ImportState::Kind::declined},
        {"no read access", true, true, true, false, OnboardingModel::ImportState::Kind::declined},
    };
    for (const auto &c : cases) {
        AppModelFixture f;
        Platform::Capabilities::shared().setOverride(Platform::Capability::messagesHistoryImport, c.capable);
        AppModel &model = f.make(false);
        model.settings.setDetectCommitments(c.detect);
        model.settings.setImportMessages(c.importSwitch);
        model.permissions.probes.fullDiskFacts = [&] { return Capture::FullDiskFacts{c.fullDisk, false}; };
        model.permissions.refresh();
        model.start();
        EXPECT_EQ(model.onboarding.importState().kind, c.expected) << c.name;
        EXPECT_FALSE(model.messagesImportRunning()) << c.name;
        Platform::Capabilities::shared().clearOverrides();
    }
}

TEST(AppModelPractice, ThePracticePageOpensOnlyOnABareHost)
{
    struct Case {
        QString host;
        QString outcome;
    } cases[] = {
        {"example.test", "opened"}, {"", "invalid_url"}, {"a b", "invalid_url"},
        {"x/y", "invalid_url"},     {"u@h", "invalid_url"},
    };
    for (const auto &c : cases) {
        AppModelFixture f;
        QList<QUrl> opened;
        f.backend.info.set(QJsonObject{{"APPAPIBaseURL", f.backend.backend.baseURL().toString()},
                                       {"APPWebsiteHost", c.host}});
        auto env = f.environment();
        env.openURL = [&](const QUrl &url) { opened.append(url); return true; };
        f.model = std::make_unique<AppModel>(env);
        f.model->openPracticeConversation();
        EXPECT_EQ(prop(f, "onboarding_practice", "outcome"), V(c.outcome)) << c.host.toStdString();
        if (c.outcome == "opened")
            EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.test/practice?crayoned-practice=1&surface=gmail")});
        else
            EXPECT_TRUE(opened.isEmpty()) << c.host.toStdString();
    }
}

} // namespace

namespace {

class AnsweringExtractor : public Messages::CommitmentExtracting {
public:
    QCoro::Task<Messages::ExtractorReadiness> probe() override { co_return Messages::ExtractorReadiness::ready(); }
    QCoro::Task<Messages::ExtractionResult> extract(QString text, QDateTime) override
    {
        co_return std::optional<Messages::ImportedCommitment>(Messages::ImportedCommitment{0.99, text, std::nullopt, true});
    }
};

// A started model whose import reads a real chat database with one sent promise.
struct ImportRun {
    AppModelFixture f;
    QString chat = f.dir.filePath("chat.db");
    QString temporary = f.dir.filePath("tmp");

    AppModel &start(bool demoMode, bool cancelAtOnce)
    {
        QDir().mkpath(temporary);
        {
            TestSupport::ChatDatabaseBuilder db(chat);
            const qint64 ann = db.addHandle("+15551234567");
            const qint64 annChat = db.addChat({ann});
            db.addMessage({.text = "I'll send the signed contract to you by Friday",
                           .date = f.clock.now().addSecs(-3600), .chats = {annChat}, .handle = ann});
        }
        Platform::Capabilities::shared().setOverride(Platform::Capability::messagesHistoryImport, true);
        auto env = f.environment();
        env.makeMessagesDatabase = [this] {
            return std::make_unique<Messages::MessagesDatabase>(chat, temporary, [this] { return f.clock.now(); });
        };
        env.makeExtractor = [] { return std::make_shared<AnsweringExtractor>(); };
        f.model = std::make_unique<AppModel>(env);
        AppModel &model = *f.model;
        model.permissions.probes.fullDiskFacts = [] { return Capture::FullDiskFacts{true, false}; };
        model.permissions.refresh();
        model.settings.setImportMessages(true);
        model.settings.setDemoMode(demoMode);
        model.start();
        if (cancelAtOnce)
            model.cancelMessagesImport();
        Platform::Capabilities::shared().clearOverrides();
        return model;
    }
    QStringList copies() const
    {
        return QDir(temporary).entryList({"crayoned-messages-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

TEST(AppModelMessagesImport, ARunFillsTheUsersBoardAlsoInDemoMode)
{
    for (const bool demo : {false, true}) {
        ImportRun run;
        AppModel &model = run.start(demo, false);
        ASSERT_TRUE(AppModelFixture::waitFor([&] {
            return model.onboarding.importState().kind == OnboardingModel::ImportState::Kind::finished;
        })) << demo;
        EXPECT_EQ(model.notes.cards().size(), 1) << demo;
        EXPECT_TRUE(model.demoNotes.cards().isEmpty() || demo) << demo;
        EXPECT_EQ(model.newCardsBadge(), 1) << demo;
        EXPECT_FALSE(model.messagesImportRunning());
    }
}

TEST(AppModelMessagesImport, QuitDuringARunLeavesNoCopyBehind)
{
    ImportRun run;
    AppModel &model = run.start(false, true);
    EXPECT_FALSE(model.messagesImportRunning());
    // What quit does once the run has ended.
    Messages::MessagesDatabase::removeCopiesAtQuit(run.temporary);
    EXPECT_TRUE(run.copies().isEmpty());
}

} // namespace
