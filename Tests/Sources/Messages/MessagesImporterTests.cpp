#include "Sources/Messages/ImportedCard.h"
#include "Sources/Messages/MessagesImporter.h"

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Guards/CommitmentClassifier.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/Services/CardSourceTextStore.h"
#include "Support/ChatDatabaseBuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

using namespace Messages;
using Platform::RecordingAnalyticsClient;
using TestSupport::ChatDatabaseBuilder;
using State = OnboardingModel::ImportState;
using Event = RecordingAnalyticsClient::Event;

void PrintTo(const State &s, std::ostream *os)
{
    *os << "state " << int(s.kind) << " read " << s.read << " found " << s.found << " count " << s.count << " "
        << s.message.toStdString();
}

namespace {

const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

QDateTime hoursAgo(int hours)
{
    return now.addSecs(-hours * 3600);
}

// An extractor that answers from a table of message texts and records what
// it was asked.
class ScriptedExtractor : public CommitmentExtracting {
public:
    ExtractorReadiness readiness = ExtractorReadiness::ready();
    std::function<ExtractionResult(const QString &)> answer = [](const QString &text) -> ExtractionResult {
        return std::optional<ImportedCommitment>(ImportedCommitment{0.5, text, std::nullopt, true});
    };
    std::function<void()> whileExtracting;
    QStringList asked;
    int probes = 0;

    QCoro::Task<ExtractorReadiness> probe() override
    {
        ++probes;
        // A copy: the task's promise moves from an lvalue handed to co_return.
        co_return ExtractorReadiness(readiness);
    }
    QCoro::Task<ExtractionResult> extract(QString text, QDateTime) override
    {
        asked.append(text);
        if (whileExtracting)
            whileExtracting();
        co_return answer(text);
    }
};

// The real database, except that every context query fails.
class ContextlessDatabase : public MessagesDatabase {
public:
    using MessagesDatabase::MessagesDatabase;
    int contextQueries = 0;
    QCoro::Task<Result<QStringList>> threadContext(qint64, QDateTime, int) override
    {
        ++contextQueries;
        co_return Result<QStringList>(Failure{Failure::Kind::queryFailed, "context unavailable"});
    }
};

class MessagesImportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString livePath = dir.filePath("chat.db");
    QString tempFolder = dir.filePath("tmp");
    ChatDatabaseBuilder db{livePath};
    Board::NotesStore notes{dir.filePath("board/notes.json"), Support::Calendar("UTC"), {},
                            Board::NotesStore::Environment{[] { return now; }, Board::NotesStore::FileSystem::live()}};
    OnboardingModel onboarding;
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    bool importOn = true;
    std::vector<State> states;
    std::shared_ptr<RecordingAnalyticsClient> analytics = RecordingAnalyticsClient::install();
    std::shared_ptr<ScriptedExtractor> extractor = std::make_shared<ScriptedExtractor>();
    qint64 ann = db.addHandle("+15551234567");
    qint64 annChat = db.addChat({ann});

    void SetUp() override
    {
        QDir().mkpath(tempFolder);
        QObject::connect(&onboarding, &OnboardingModel::importStateChanged,
                         [this](const State &state) { states.push_back(state); });
    }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    std::unique_ptr<MessagesImporter> importer(std::optional<QString> path = std::nullopt,
                                               std::unique_ptr<MessagesDatabase> database = nullptr)
    {
        MessagesImporter::Model model;
        model.owner = owner.get();
        model.importMessages = [this] { return importOn; };
        model.hasEntry = [this](const QUuid &id) { return notes.hasEntry(id); };
        model.setImportState = [this](const State &state) { onboarding.setImportState(state); };
        model.makeImportedCard = [this](const QString &promise, const std::optional<QString> &nextAction,
                                        double confidence, const MessagesDatabase::Row &row) {
            makeImportedCard(notes, promise, nextAction, confidence, row);
        };
        if (!database)
            database = std::make_unique<MessagesDatabase>(path.value_or(livePath), tempFolder, [] { return now; });
        return std::make_unique<MessagesImporter>(model, std::move(database), [] { return now; });
    }

    // Runs to the end, the deletion of the copy included.
    void run(MessagesImporter &importer, Support::CancelToken cancel = {})
    {
        QCoro::waitFor(importer.run(extractor, cancel));
        QCoro::waitFor(importer.database().closeSnapshot());
    }

    qint64 sentToAnn(const QString &text, int hoursBefore, const std::optional<QString> &guid = std::nullopt)
    {
        return db.addMessage({.text = text, .date = hoursAgo(hoursBefore), .chats = {annChat}, .handle = ann,
                              .guid = guid});
    }

    QStringList copies() const
    {
        return QDir(tempFolder).entryList({"crayoned-messages-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    std::vector<Event> eventsNamed(const QString &name) const
    {
        std::vector<Event> found;
        for (const Event &e : analytics->sent())
            if (e.name == name)
                found.push_back(e);
        return found;
    }
};

TEST(ImportedCardID, DerivedFromTheGuidOrTheMessage)
{
    MessagesDatabase::Row row;
    row.guid = "p:0/ABCDEF";
    EXPECT_EQ(importedCardID(row), QUuid("5FCD82C5-6239-551D-8D20-A3FD97FAC289"));

    row.guid.clear();
    row.handle = "+15551234567";
    row.date = QDateTime::fromSecsSinceEpoch(1718000000, Qt::UTC);
    row.text = "I'll send the deck by Friday, promise";
    EXPECT_EQ(importedCardID(row), QUuid("C92F1C15-1532-5C4B-80D8-CC5C5B7F2B48"));
}

TEST(ImportedCardID, SecondsText)
{
    const std::pair<double, const char *> cases[] = {
        {1718000000, "1718000000.0"}, {1718000000.25, "1718000000.25"}, {0, "0.0"},
        {-1.5, "-1.5"},               {0.1, "0.1"},                     {1e16, "1e+16"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(secondsText(seconds), text) << seconds;
}

TEST(OnboardingImportState, ObserversHearOnlyChanges)
{
    OnboardingModel model;
    std::vector<State> heard;
    QObject::connect(&model, &OnboardingModel::importStateChanged, [&](const State &s) { heard.push_back(s); });
    EXPECT_EQ(model.importState(), State::idle());
    for (const State &s : {State::running(0, 0), State::running(0, 0), State::running(25, 1), State::finished(1),
                           State::finished(1), State::failed("x"), State::failed("y")})
        model.setImportState(s);
    EXPECT_EQ(heard, (std::vector<State>{State::running(0, 0), State::running(25, 1), State::finished(1),
                                         State::failed("x"), State::failed("y")}));
}

TEST_F(MessagesImportTest, MakesCardsOnlyForVerifiedOneToOneCommitments)
{
    const qint64 bo = db.addHandle("bo@example.com");
    const qint64 team = db.addChat({ann, bo}, QString("Team"));

    sentToAnn("We should sync on the roadmap soon", 30); // context only: no commitment
    sentToAnn("I'll send the deck by Friday, promise", 1, QString("p:0/ABCDEF"));
    db.addMessage({.text = "I'll review the deck and send feedback tonight", .date = hoursAgo(2), .chats = {team}});
    sentToAnn("Thanks for dinner last night, it was lovely", 3);
    sentToAnn("I will send you the contract by Monday", 4);
    sentToAnn("I'll follow up with the client on the pricing by Friday", 5);
    sentToAnn("Sure, I'll have the report to you by end of day tomorrow", 6);
    sentToAnn("I'll send the invoice 12 first thing tomorrow", 7);
    sentToAnn("I'll send the deck by Friday to the whole team", 8);
    db.addMessage({.text = std::nullopt, .date = hoursAgo(9), .chats = {annChat}});
    sentToAnn("I'll review the deck and send feedback tonight", 10, QString("REMOVED"));
    sentToAnn("I'll review the deck and send feedback tonight", 24 * 61);

    MessagesDatabase::Row removed;
    removed.guid = "REMOVED";
    notes.add("earlier import", importedCardID(removed), now);
    notes.remove(importedCardID(removed));

    extractor->answer = [](const QString &text) -> ExtractionResult {
        auto found = [](const QString &promise, std::optional<QString> next = std::nullopt) {
            return std::optional<ImportedCommitment>(ImportedCommitment{0.99, promise, next, false});
        };
        if (text.startsWith("I'll send the deck by Friday, promise"))
            return found("I'll send the deck by Friday", QString("Email Ann the deck"));
        if (text.startsWith("I'll follow up"))
            return std::optional<ImportedCommitment>();
        if (text.startsWith("Sure"))
            return ExtractionError{"model failed"};
        if (text.startsWith("I'll send the invoice"))
            return found("I will send the invoice");
        return found("I'll send the deck by Friday", QString("follow up"));
    };

    // A copy left behind by a run that never finished.
    QDir(tempFolder).mkpath("crayoned-messages-5E7A1C4B-0000-4000-8000-000000000000");

    auto first = importer();
    run(*first);

    EXPECT_EQ(extractor->asked,
              (QStringList{"I'll send the deck by Friday, promise",
                           "I'll follow up with the client on the pricing by Friday",
                           "Sure, I'll have the report to you by end of day tomorrow",
                           "I'll send the invoice 12 first thing tomorrow",
                           "I'll send the deck by Friday to the whole team"}));
    EXPECT_EQ(states, (std::vector<State>{State::running(0, 0), State::finished(2)}));

    const QUuid deckID("5FCD82C5-6239-551D-8D20-A3FD97FAC289");
    const auto deck = notes.card(deckID);
    ASSERT_TRUE(deck.has_value());
    EXPECT_EQ(deck->promise, "I'll send the deck by Friday");
    EXPECT_EQ(deck->nextAction, QString("Email Ann the deck"));
    const auto events = notes.note(deckID)->card->events();
    const auto createdEvent = std::find_if(events.begin(), events.end(), [](const Cards::CardEvent &e) {
        return e.payload.as<Cards::CardEvent::Created>() != nullptr;
    });
    ASSERT_NE(createdEvent, events.end());
    EXPECT_EQ(createdEvent->actor, Cards::CardEvent::Actor::channel("messages"));
    const auto &created = *createdEvent->payload.as<Cards::CardEvent::Created>();
    for (const Cards::CardEvent &e : events) {
        if (e.payload.as<Cards::CardEvent::NextActionSet>()) {
            EXPECT_EQ(e.actor, Cards::CardEvent::Actor::system());
        }
    }
    EXPECT_EQ(created.detection, (Cards::CardEvent::Detection{CommitmentClassifier::score("I'll send the deck by Friday, promise"), "messages-import@1",
                                                              std::nullopt}));
    ASSERT_TRUE(created.source.has_value());
    EXPECT_EQ(created.source->appName, "Messages");
    EXPECT_EQ(created.source->bundleID, QString("com.apple.MobileSMS"));
    EXPECT_EQ(created.source->windowTitle, QString("+15551234567"));
    EXPECT_EQ(created.source->threadHint, QString("+15551234567"));
    EXPECT_EQ(created.source->deepLink, QUrl("imessage://"));
    EXPECT_EQ(created.source->capturedAt, hoursAgo(1));
    EXPECT_TRUE(created.source->hasText);

    const auto text = CardSourceTextStore::load(deckID);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->snippet(), QString("I'll send the deck by Friday, promise"));
    EXPECT_EQ(text->thread(),
              QString("Nearby messages you sent in this conversation (chronological; received messages are not "
                      "included):\n\n"
                      "You: I'll review the deck and send feedback tonight\n\n"
                      "You: We should sync on the roadmap soon\n\n"
                      "You: I'll review the deck and send feedback tonight\n\n"
                      "You: I'll send the deck by Friday to the whole team\n\n"
                      "You: I'll send the invoice 12 first thing tomorrow\n\n"
                      "You: Sure, I'll have the report to you by end of day tomorrow\n\n"
                      "You: I'll follow up with the client on the pricing by Friday\n\n"
                      "You: I will send you the contract by Monday\n\n"
                      "You: Thanks for dinner last night, it was lovely\n\n"
                      "You: I'll send the deck by Friday, promise"));

    const auto cards = notes.cards();
    ASSERT_EQ(cards.size(), 2);
    const auto &other = cards[0].id == deckID ? cards[1] : cards[0];
    EXPECT_EQ(other.promise, "I'll send the deck by Friday");
    EXPECT_EQ(other.nextAction, std::nullopt); // "follow up" says nothing

    EXPECT_EQ(analytics->sentNames(),
              (QStringList{"messages_import_started", "card_created", "failure", "card_created",
                           "messages_import_finished"}));
    EXPECT_EQ(eventsNamed("failure")[0].properties.at("kind"), Platform::AnalyticsValue(QString("import_promise_not_verbatim")));
    const auto cardCreated = [](const char *bucket, bool hasNextAction) {
        return Platform::AnalyticsProperties{{"has_source", true},          {"source_app", QString("com.apple.MobileSMS")},
                                             {"has_deeplink", true},        {"confidence_bucket", QString(bucket)},
                                             {"has_due", false},            {"held", false},
                                             {"has_next_action", hasNextAction}, {"kind", QString("import")}};
    };
    const auto cardsCreated = eventsNamed("card_created");
    ASSERT_EQ(cardsCreated.size(), 2u);
    EXPECT_EQ(cardsCreated[0].properties, cardCreated("0.95+", true));
    EXPECT_EQ(cardsCreated[1].properties, cardCreated("0.95+", false));
    EXPECT_EQ(eventsNamed("messages_import_started")[0].properties,
              (Platform::AnalyticsProperties{{"window_days", qint64(60)}}));
    EXPECT_EQ(eventsNamed("messages_import_finished")[0].properties,
              (Platform::AnalyticsProperties{{"rows", qint64(10)}, {"candidates", qint64(10)}, {"cards", qint64(2)},
                                             {"undecodable", qint64(1)}, {"ms", qint64(0)}}));
    EXPECT_TRUE(copies().isEmpty());

    // A second run finds the cards it made and makes none.
    states.clear();
    extractor->asked.clear();
    auto second = importer();
    run(*second);
    EXPECT_EQ(states.back(), State::finished(0));
    EXPECT_EQ(notes.cards().size(), 2);
    EXPECT_FALSE(extractor->asked.contains("I'll send the deck by Friday, promise"));
    EXPECT_TRUE(copies().isEmpty());
}

TEST_F(MessagesImportTest, StopsAtTwentyFiveCards)
{
    for (int i = 0; i < 26; ++i)
        sentToAnn("I'll send the deck by Friday, promise", i + 1);

    auto importer = this->importer();
    run(*importer);

    EXPECT_EQ(notes.cards().size(), 25);
    EXPECT_EQ(extractor->asked.size(), 25);
    EXPECT_EQ(states, (std::vector<State>{State::running(0, 0), State::running(25, 24), State::finished(25)}));
    EXPECT_EQ(eventsNamed("messages_import_finished")[0].properties,
              (Platform::AnalyticsProperties{{"rows", qint64(26)}, {"candidates", qint64(25)}, {"cards", qint64(25)},
                                             {"undecodable", qint64(0)}, {"ms", qint64(0)}}));
}

TEST_F(MessagesImportTest, RunsThatCannotReadEndWithTheirReason)
{
    sentToAnn("I'll send the deck by Friday, promise", 1);
    struct Case {
        const char *name;
        std::optional<QString> path;
        std::optional<QString> unavailable;
        std::vector<State> states;
        QStringList events;
    };
    const Case cases[] = {
        {"no database", dir.filePath("absent.db"), std::nullopt,
         {State::running(0, 0), State::failed("There's no Messages history on this computer.")},
         {"messages_import_started", "messages_import_failed"}},
        {"no extractor", std::nullopt, QString("On-device extraction isn't available on this system."),
         {State::unavailable("On-device extraction isn't available on this system.")},
         {"messages_import_unavailable"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        onboarding.setImportState(State::idle());
        states.clear();
        analytics = RecordingAnalyticsClient::install();
        extractor->readiness = c.unavailable ? ExtractorReadiness::unavailable(*c.unavailable) : ExtractorReadiness::ready();

        auto importer = this->importer(c.path);
        run(*importer);
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(analytics->sentNames(), c.events);
        EXPECT_TRUE(copies().isEmpty());
        EXPECT_TRUE(extractor->asked.isEmpty());
    }
    EXPECT_EQ(eventsNamed("messages_import_unavailable")[0].properties, Platform::AnalyticsProperties{});
    EXPECT_TRUE(notes.cards().isEmpty());
}

TEST_F(MessagesImportTest, FailedRunReportsTheErrorsTypeName)
{
    auto importer = this->importer(dir.filePath("absent.db"));
    run(*importer);
    EXPECT_EQ(eventsNamed("messages_import_failed")[0].properties,
              (Platform::AnalyticsProperties{{"reason", QString("Failure")}}));
}

TEST_F(MessagesImportTest, StopsQuietlyWhenCancelledOrSwitchedOff)
{
    for (int i = 0; i < 3; ++i)
        sentToAnn("I'll send the deck by Friday, promise", i + 1);

    for (const bool cancelling : {true, false}) {
        SCOPED_TRACE(cancelling ? "cancelled" : "switched off");
        states.clear();
        onboarding.setImportState(State::idle());
        states.clear();
        analytics = RecordingAnalyticsClient::install();
        importOn = true;
        extractor->asked.clear();
        Support::CancelToken cancel;
        // Stops in the middle of the first message: its card is not made.
        extractor->whileExtracting = [&] {
            if (cancelling)
                cancel.cancel();
            else
                importOn = false;
        };

        auto importer = this->importer();
        run(*importer, cancel);
        EXPECT_EQ(extractor->asked.size(), 1);
        EXPECT_TRUE(notes.cards().isEmpty());
        // Switched off, the run says so instead of staying "running".
        const std::vector<State> expected = cancelling ? std::vector<State>{State::running(0, 0)}
                                                       : std::vector<State>{State::running(0, 0), State::declined()};
        EXPECT_EQ(states, expected);
        EXPECT_EQ(analytics->sentNames(), QStringList{"messages_import_started"});
        EXPECT_TRUE(copies().isEmpty());
    }
}

TEST_F(MessagesImportTest, SwitchedOffBetweenMessagesEndsDeclined)
{
    for (int i = 0; i < 3; ++i)
        sentToAnn("I'll send the deck by Friday, promise", i + 1);
    extractor->answer = [this](const QString &text) -> ExtractionResult {
        importOn = false; // the first card is still made, then the run ends
        return std::optional<ImportedCommitment>(ImportedCommitment{0.5, text, std::nullopt, true});
    };
    auto importer = this->importer();
    run(*importer);
    EXPECT_EQ(states, (std::vector<State>{State::running(0, 0), State::declined()}));
    EXPECT_EQ(extractor->asked.size(), 1);
}

TEST_F(MessagesImportTest, ARunThatCouldReadNothingFails)
{
    sentToAnn("I'll send the deck by Friday, promise", 1);
    sentToAnn("I'll send the deck by Friday, promise", 2);

    struct Case {
        const char *name;
        bool contextFails;
        bool extractionFails;
        QString reason;
    };
    for (const Case &c : {Case{"every context query failed", true, false, "ContextUnreadable"},
                          Case{"every extraction failed", false, true, "ExtractionFailed"}}) {
        SCOPED_TRACE(c.name);
        onboarding.setImportState(State::idle());
        states.clear();
        analytics = RecordingAnalyticsClient::install();
        extractor->asked.clear();
        extractor->answer = [&c](const QString &text) -> ExtractionResult {
            if (c.extractionFails)
                return ExtractionError{"model failed"};
            return std::optional<ImportedCommitment>(ImportedCommitment{0.5, text, std::nullopt, true});
        };
        std::unique_ptr<MessagesDatabase> database;
        if (c.contextFails)
            database = std::make_unique<ContextlessDatabase>(livePath, tempFolder, [] { return now; });
        auto importer = this->importer(std::nullopt, std::move(database));
        run(*importer);

        EXPECT_TRUE(notes.cards().isEmpty());
        EXPECT_EQ(states, (std::vector<State>{State::running(0, 0),
                                              State::failed(MessagesImporter::unreadableDescription())}));
        EXPECT_EQ(analytics->sentNames(),
                  (QStringList{"messages_import_started", "failure", "messages_import_failed"}));
        EXPECT_EQ(eventsNamed("failure")[0].properties,
                  (Platform::AnalyticsProperties{{"kind", QString("messages_import_unreadable")}}));
        EXPECT_EQ(eventsNamed("messages_import_failed")[0].properties,
                  (Platform::AnalyticsProperties{{"reason", c.reason}}));
        EXPECT_TRUE(copies().isEmpty());
    }
}

TEST_F(MessagesImportTest, SomeFailedReadsStillFinish)
{
    sentToAnn("I'll send the deck by Friday, promise", 1);
    sentToAnn("I'll send the deck by Friday, promise", 2);
    int calls = 0;
    extractor->answer = [&calls](const QString &) -> ExtractionResult {
        if (++calls == 1)
            return ExtractionError{"model failed"};
        return std::optional<ImportedCommitment>(std::nullopt); // read, and nothing found
    };
    auto importer = this->importer();
    run(*importer);
    EXPECT_EQ(extractor->asked.size(), 2);
    EXPECT_EQ(states.back(), State::finished(0));
}

TEST_F(MessagesImportTest, NothingHappensWithoutTheModel)
{
    sentToAnn("I'll send the deck by Friday, promise", 1);
    auto importer = this->importer();
    owner.reset();
    run(*importer);
    EXPECT_EQ(extractor->probes, 0);
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(analytics->sent().empty());
}

} // namespace
