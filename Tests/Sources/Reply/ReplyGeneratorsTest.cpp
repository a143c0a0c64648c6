#include "Sources/Reply/CloudReplyGenerator.h"
#include "Sources/Reply/FoundationReplyGenerator.h"
#include "Sources/Reply/ReplyGeneratorRouter.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Platform/Fake/ScriptedLanguageModel.h"
#include "Sources/Services/Analytics.h"
#include "Support/Await.h"
#include "Support/BackendSession.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace Reply;
using TestSupport::StubBackend;

namespace {

ReplyContext conversation(std::optional<QString> draft = std::nullopt)
{
    ReplyContext c;
    c.owner = {"com.google.Chrome", "window", "conversation", "composer"};
    c.source = {"Chrome", "com.google.Chrome", "gmail-chrome-v1", QStringLiteral("gmail"),
                QUrl("https://mail.google.com/mail/u/0/#inbox/abc")};
    c.turns = {{QUuid::createUuid(), ReplySpeaker::user, "  Hey, did you see the draft?  "},
               {QUuid::createUuid(), ReplySpeaker::counterpart, "Yes. Can we meet Thursday to go over it?"}};
    c.composerDraft = std::move(draft);
    c.facts = {{"f1", ReplyFactKind::availability, "Free Thursday 3:30-4pm", "Calendar",
                QDateTime(QDate(2026, 12, 12), QTime(9, 0), Qt::UTC), true,
                ReplyAvailabilityWindow{QDateTime(QDate(2026, 12, 17), QTime(14, 30), Qt::UTC),
                                        QDateTime(QDate(2026, 12, 17), QTime(15, 0), Qt::UTC), "Europe/Paris"}},
               {"f2", ReplyFactKind::decision, "Budget stays at $42k", "Card",
                QDateTime(QDate(2026, 12, 12), QTime(9, 0), Qt::UTC), true, std::nullopt}};
    c.evidence = {{"e1", ReplyFactKind::commitment, "Send the revised deck", "com.google.Chrome", "conversation",
                   "Card", QDateTime(QDate(2026, 12, 11), QTime(9, 0), Qt::UTC), ReplyEvidenceState::open}};
    c.capturedAt = QDateTime(QDate(2026, 12, 12), QTime(9, 30), Qt::UTC);
    return c;
}

QJsonObject answer(bool suggest, const QString &reply, const QString &code = {},
                   QJsonArray evidence = {}, QJsonArray facts = {})
{
    return {{"shouldSuggest", suggest}, {"reply", reply}, {"abstentionCode", code},
            {"usedEvidenceIDs", evidence}, {"usedFactIDs", facts}};
}

ReplyGroundingChecks scriptedChecks(bool asksForTime, bool claimsHold, QList<QStringList> *selected = nullptr)
{
    return {[asksForTime](const ReplyContext &, const QDateTime &) { return asksForTime; },
            [claimsHold, selected](const QString &, const QStringList &ids, const ReplyContext &) {
                if (selected)
                    selected->append(ids);
                return claimsHold;
            }};
}

ReplyGenerationOutcome outcomeOf(const ReplyGenerationResult &result)
{
    if (const auto *error = std::get_if<ReplyGenerationError>(&result)) {
        ADD_FAILURE() << "generation failed: " << error->kind.toStdString();
        return ReplyGenerationOutcome::abstain(ReplyAbstention::unsupportedSurface);
    }
    return std::get<ReplyGenerationOutcome>(result);
}

const QString accepted = QStringLiteral("Thursday at 3:30 works, I'll bring the deck");

} // namespace

TEST(CloudReplyGenerator, SendsTheBoundedRequest)
{
    TestSupport::BackendSession session;
    session.backend.on("api/reply", [](const StubBackend::Request &) {
        return StubBackend::Answer::json(200, answer(true, "  " + accepted + "\n", "", {"e1"}, {"f1"}));
    });
    CloudReplyGenerator generator(APIClient::configured(), scriptedChecks(false, true));

    const QString longPrior(2500, QLatin1Char('p'));
    struct Case {
        const char *name;
        std::optional<QString> draft, revising, instruction;
    };
    const Case cases[] = {
        {"no draft", std::nullopt, std::nullopt, std::nullopt},
        {"blank draft", QStringLiteral("   "), std::nullopt, std::nullopt},
        {"revision", std::nullopt, longPrior, QStringLiteral("shorter")},
        {"prior without instruction", std::nullopt, longPrior, std::nullopt},
        {"intent", std::nullopt, std::nullopt, QStringLiteral("say yes")},
    };
    for (const Case &c : cases) {
        const auto result = TestSupport::await(
            generator.generate(conversation(c.draft), c.revising, c.instruction, Support::CancelToken()));
        EXPECT_EQ(outcomeOf(result), ReplyGenerationOutcome::suggestion(accepted, {"e1"}, {"f1"})) << c.name;
        const QJsonObject body = session.backend.requests("api/reply").last().json;
        EXPECT_EQ(body.value("source").toObject(),
                  (QJsonObject{{"appName", "Chrome"}, {"adapterID", "gmail-chrome-v1"}}));
        EXPECT_EQ(body.value("turns").toArray().at(0).toObject(),
                  (QJsonObject{{"speaker", "user"}, {"text", "Hey, did you see the draft?"}}))
            << "turns of the bounded context";
        EXPECT_EQ(body.value("facts").toArray().at(0).toObject(),
                  (QJsonObject{{"id", "f1"}, {"kind", "availability"}, {"statement", "Free Thursday 3:30-4pm"},
                               {"sourceLabel", "Calendar"}}));
        EXPECT_EQ(body.value("evidence").toArray().at(0).toObject(),
                  (QJsonObject{{"id", "e1"}, {"kind", "commitment"}, {"summary", "Send the revised deck"},
                               {"sourceLabel", "Card"}}));
        EXPECT_EQ(body.contains("composerDraft"), c.draft.has_value()) << c.name;
        if (c.draft) {
            EXPECT_EQ(body.value("composerDraft").toString(), *c.draft) << "sent untrimmed";
        }
        const bool revision = c.revising && c.instruction;
        EXPECT_EQ(body.contains("revision"), revision) << c.name;
        EXPECT_EQ(body.contains("intent"), c.instruction && !c.revising) << c.name;
        if (revision) {
            EXPECT_EQ(body.value("revision").toObject().value("priorSuggestion").toString().size(), 2000);
        }
        for (const char *never : {"owner", "deepLink", "capturedAt", "bundleID", "iconName"})
            EXPECT_FALSE(QJsonDocument(body).toJson().contains(never)) << never;
    }
    const auto request = session.backend.requests("api/reply").last();
    EXPECT_FALSE(request.bearer().isEmpty());
}

TEST(CloudReplyGenerator, JudgesTheAnswer)
{
    TestSupport::BackendSession session;
    QList<QStringList> selected;
    CloudReplyGenerator generator(APIClient::configured(), scriptedChecks(false, true, &selected));
    using A = ReplyAbstention;
    struct Case {
        const char *name;
        QJsonObject body;
        std::optional<ReplyGenerationOutcome> expected; // none: an error
    };
    QJsonObject noFacts = answer(true, accepted);
    noFacts.remove("usedFactIDs");
    QJsonObject wrongType = answer(true, accepted);
    wrongType.insert("usedEvidenceIDs", QJsonArray{1});
    const Case cases[] = {
        {"blank reply", answer(true, " \n "), ReplyGenerationOutcome::abstain(A::incompleteContext)},
        {"echo", answer(true, "Yes. Can we meet Thursday to go over it?"),
         ReplyGenerationOutcome::abstain(A::incompleteContext)},
        {"upper-case code", answer(false, "", "UNSAFE"), ReplyGenerationOutcome::abstain(A::unsafe)},
        {"code with a blank", answer(false, "", " unsafe"), ReplyGenerationOutcome::abstain(A::incompleteContext)},
        {"no reply needed", answer(false, "", "no_reply_needed"), ReplyGenerationOutcome::abstain(A::noReplyNeeded)},
        {"ids filtered", answer(true, accepted, "", {"e1", "zz", "e1"}, {"f2", "f1", "f2", "x"}),
         ReplyGenerationOutcome::suggestion(accepted, {"e1"}, {"f1", "f2"})},
        {"missing usedFactIDs", noFacts, std::nullopt},
        {"evidence ids not texts", wrongType, std::nullopt},
    };
    for (const Case &c : cases) {
        session.backend.script("api/reply", StubBackend::Answer::json(200, c.body));
        const auto result =
            TestSupport::await(generator.generate(conversation(), std::nullopt, std::nullopt, Support::CancelToken()));
        if (c.expected) {
            EXPECT_EQ(outcomeOf(result), *c.expected) << c.name;
        } else {
            ASSERT_TRUE(std::holds_alternative<ReplyGenerationError>(result)) << c.name;
            EXPECT_EQ(std::get<ReplyGenerationError>(result).kind, "DecodingError");
        }
    }
    EXPECT_EQ(selected.last(), (QStringList{"f2", "f1", "f2"})) << "the claim check sees known ids in answer order";

    CloudReplyGenerator unsafe(APIClient::configured(), scriptedChecks(false, false));
    session.backend.script("api/reply", StubBackend::Answer::json(200, answer(true, accepted, "", {}, {"f1"})));
    EXPECT_EQ(outcomeOf(TestSupport::await(
                  unsafe.generate(conversation(), std::nullopt, std::nullopt, Support::CancelToken()))),
              ReplyGenerationOutcome::abstain(A::unsafe));

    session.backend.script("api/reply", StubBackend::Answer::error(500, "boom"));
    const auto failed =
        TestSupport::await(generator.generate(conversation(), std::nullopt, std::nullopt, Support::CancelToken()));
    ASSERT_TRUE(std::holds_alternative<ReplyGenerationError>(failed));
    EXPECT_EQ(std::get<ReplyGenerationError>(failed).kind, "APIError");
}

TEST(CloudReplyGenerator, WithoutABaseURLNothingIsSent)
{
    TestSupport::BackendSession session;
    CloudReplyGenerator generator(APIClient(std::nullopt), scriptedChecks(false, true));
    EXPECT_EQ(TestSupport::await(generator.probe()),
              ReplyGeneratorReadiness::unavailable("Cloud replies aren't configured in this build."));
    const auto result =
        TestSupport::await(generator.generate(conversation(), std::nullopt, std::nullopt, Support::CancelToken()));
    ASSERT_TRUE(std::holds_alternative<ReplyGenerationError>(result));
    EXPECT_EQ(std::get<ReplyGenerationError>(result).kind, "URLError");
    EXPECT_TRUE(session.backend.requests().isEmpty());

    CloudReplyGenerator configured(APIClient::configured(), scriptedChecks(false, true));
    EXPECT_EQ(TestSupport::await(configured.probe()), ReplyGeneratorReadiness::ready());
    EXPECT_TRUE(session.backend.requests("api/reply").isEmpty());
}

TEST(ReplyGeneratorRouter, ChoosesAtEveryCall)
{
    TestSupport::BackendSession session;
    TestSupport::InfoOverride info(QJsonObject{{"APPAPIBaseURL", session.backend.baseURL().toString()},
                                               {"APPWebsiteHost", "crayoned.example"}});
    session.backend.script("api/reply", StubBackend::Answer::json(200, answer(true, accepted)));
    auto model = std::make_shared<Platform::ScriptedLanguageModel>();
    model->supported = false;
    Support::UserDefaults &defaults = Support::UserDefaults::standard();
    ReplyGeneratorRouter router(defaults, model, scriptedChecks(false, true));

    const QString reason = QStringLiteral("On-device replies aren't available on this system.");
    EXPECT_EQ(TestSupport::await(router.probe()), ReplyGeneratorReadiness::unavailable(reason));
    auto generate = [&](const ReplyContext &c, std::optional<QString> revising = std::nullopt,
                        std::optional<QString> instruction = std::nullopt) {
        return outcomeOf(TestSupport::await(router.generate(c, revising, instruction, Support::CancelToken())));
    };
    EXPECT_EQ(generate(conversation()), ReplyGenerationOutcome::abstain(ReplyAbstention::modelUnavailable));

    defaults.setValue(ReplyGeneratorRouter::cloudRepliesKey, true);
    EXPECT_EQ(generate(conversation()), ReplyGenerationOutcome::suggestion(accepted));
    EXPECT_EQ(session.backend.requests("api/reply").size(), 1);

    // The intent gate answers first requests only.
    ReplyContext invitation = conversation();
    invitation.turns.last().text = QStringLiteral("Are you coming on Friday?");
    EXPECT_EQ(generate(invitation), ReplyGenerationOutcome::abstain(ReplyAbstention::userIntentRequired));
    session.backend.script("api/reply", StubBackend::Answer::json(200, answer(true, "I'll be there at eight")));
    EXPECT_TRUE(generate(invitation, std::nullopt, QStringLiteral("yes")).asSuggestion());
    EXPECT_EQ(session.backend.requests("api/reply").size(), 2);

    // Practice and launch-demonstration pages, whatever the switch.
    defaults.setValue(ReplyGeneratorRouter::cloudRepliesKey, false);
    ReplyContext practice = conversation();
    practice.source.deepLink = QUrl("https://crayoned.example/practice?crayoned-practice=1&surface=gmail");
    practice.evidence.append({"e2", ReplyFactKind::decision, "Needs Jonas's SIGN-OFF", "com.google.Chrome",
                              "conversation", "Card", QDateTime::currentDateTimeUtc(), ReplyEvidenceState::open});
    practice.facts[1].statement = QStringLiteral("Budget review at 3:30");
    const QString gmailFirst = QStringLiteral(
        "Thursday at 3:30 works for me. I\u2019ll keep it within the approved $42k scope and send the revised deck "
        "beforehand if Jonas signs off today.");
    const QString gmailRevised = QStringLiteral(
        "Thursday at 3:30 works for me. I\u2019ll keep it within the approved $42k scope, but I won\u2019t promise the "
        "revised deck until Jonas has signed off.");
    EXPECT_EQ(generate(practice), ReplyGenerationOutcome::suggestion(gmailFirst, {"e2"}, {"f1", "f2"}));
    EXPECT_EQ(generate(practice, QStringLiteral("prior"), std::nullopt),
              ReplyGenerationOutcome::suggestion(gmailFirst, {"e2"}, {"f1", "f2"}));
    EXPECT_EQ(generate(practice, QStringLiteral("prior"), QStringLiteral("firmer")),
              ReplyGenerationOutcome::suggestion(gmailRevised, {"e2"}, {"f1", "f2"}));

    ReplyContext demo = practice;
    demo.source.adapterID = QStringLiteral("linkedin-chrome-v1");
    demo.source.deepLink = QUrl("http://127.0.0.1:4000/?crayoned-launch-demo=1&surface=linkedin");
    EXPECT_EQ(generate(demo),
              ReplyGenerationOutcome::suggestion(
                  "Please use the approved $42k scope for the introduction. Sending it today would be perfect.",
                  {"e2"}, {}));
    EXPECT_EQ(generate(demo, QStringLiteral("prior"), QStringLiteral("warmer")),
              ReplyGenerationOutcome::suggestion(
                  QStringLiteral("Thanks, Elena \u2014 please use the approved $42k scope. If you can, could you send "
                                 "the introduction by 4? Really appreciate it."),
                  {"e2"}, {}));

    ReplyContext notPractice = practice;
    notPractice.source.deepLink = QUrl("https://crayoned.example/practice?crayoned-practice=0");
    EXPECT_EQ(generate(notPractice), ReplyGenerationOutcome::abstain(ReplyAbstention::modelUnavailable));
    EXPECT_EQ(session.backend.requests("api/reply").size(), 2);
}

namespace {

class FoundationTest : public ::testing::Test {
protected:
    std::shared_ptr<Platform::RecordingAnalyticsClient> client = Platform::RecordingAnalyticsClient::install();
    std::shared_ptr<Platform::ScriptedLanguageModel> model = std::make_shared<Platform::ScriptedLanguageModel>();

    void SetUp() override { Analytics::setCollectionEnabled(true); }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    ReplyGenerationResult run(FoundationReplyGenerator &generator, const ReplyContext &c,
                              std::optional<QString> revising = std::nullopt,
                              std::optional<QString> instruction = std::nullopt)
    {
        return TestSupport::await(generator.generate(c, revising, instruction, Support::CancelToken()));
    }

    static QString golden(const char *name)
    {
        QFile file(QStringLiteral(CRAYONED_TEST_DATA "/Fixtures/") + QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing fixture>");
        QString text = QString::fromUtf8(file.readAll());
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1); // the fixture files end with one newline
        return text;
    }
};

} // namespace

TEST_F(FoundationTest, PromptAndInstructionsMatchGoldenTexts)
{
    model->guided = [](const auto &) { return answer(true, accepted, "", {"e1"}, {"f1"}); };
    FoundationReplyGenerator generator(model, scriptedChecks(false, true));
    EXPECT_EQ(outcomeOf(run(generator, conversation(QStringLiteral("  draft  ")), QString(500, QLatin1Char('a')) + QString(2000, QLatin1Char('b')),
                            QStringLiteral("shorter"))),
              ReplyGenerationOutcome::suggestion(accepted, {"e1"}, {"f1"}));
    ASSERT_EQ(model->calls().size(), 1u);
    const auto &call = model->calls()[0];
    EXPECT_EQ(call.instructions, golden("reply-instructions.txt"));
    EXPECT_EQ(call.prompt, golden("reply-prompt.txt"));
    EXPECT_TRUE(call.includeSchemaInPrompt);
    ASSERT_TRUE(call.schema);
    EXPECT_EQ(call.schema->properties.size(), 5);
    EXPECT_EQ(call.schema->properties[3].type, Platform::GuidedSchema::Property::Type::stringArray);

    // A first preparation without facts, evidence or draft: source, block,
    // voice profile and the closing rule.
    ReplyContext plain = conversation(QStringLiteral(" \n "));
    plain.facts.clear();
    plain.evidence.clear();
    const QString prompt = FoundationReplyGenerator::prompt(plain.bounded(), std::nullopt, std::nullopt);
    EXPECT_TRUE(prompt.startsWith("SOURCE\napp=Chrome\nadapter=gmail-chrome-v1\n\nLATEST UNANSWERED INCOMING BLOCK\n"
                                  "[counterpart] Yes. Can we meet Thursday to go over it?\n\nUSER VOICE PROFILE"));
    EXPECT_FALSE(prompt.contains("CURRENT COMPOSER DRAFT"));
    EXPECT_TRUE(prompt.endsWith("Return a suggestion only when these bounded sections support it."));
}

TEST_F(FoundationTest, RefusesEarlyAndRetriesOnce)
{
    int requests = 0;
    QList<QJsonObject> answers;
    model->guided = [&](const auto &) { return answers.value(requests++); };

    FoundationReplyGenerator timeQuestion(model, scriptedChecks(true, true));
    ReplyContext noWindow = conversation();
    noWindow.facts[0].availabilityWindow.reset();
    EXPECT_EQ(outcomeOf(run(timeQuestion, noWindow)), ReplyGenerationOutcome::abstain(ReplyAbstention::calendarUnavailable));
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(outcomeOf(run(timeQuestion, ReplyContext())), ReplyGenerationOutcome::abstain(ReplyAbstention::incompleteContext));
    EXPECT_EQ(requests, 0);

    FoundationReplyGenerator generator(model, scriptedChecks(false, true));
    const QString echo = QStringLiteral("Yes. Can we meet Thursday to go over it?");
    struct Case {
        const char *name;
        QList<QJsonObject> answers;
        ReplyGenerationOutcome expected;
        int requests;
    };
    const Case cases[] = {
        {"second answer taken", {answer(true, echo), answer(true, accepted)},
         ReplyGenerationOutcome::suggestion(accepted), 2},
        {"two refusals", {answer(true, echo), answer(true, echo)},
         ReplyGenerationOutcome::abstain(ReplyAbstention::incompleteContext), 2},
        {"abstention asks once", {answer(false, "", " UNSAFE\n")}, ReplyGenerationOutcome::abstain(ReplyAbstention::unsafe),
         1},
        {"blank reply", {answer(true, "  ")}, ReplyGenerationOutcome::abstain(ReplyAbstention::incompleteContext), 1},
    };
    for (const Case &c : cases) {
        answers = c.answers;
        requests = 0;
        const size_t before = model->calls().size();
        EXPECT_EQ(outcomeOf(run(generator, conversation())), c.expected) << c.name;
        EXPECT_EQ(requests, c.requests) << c.name;
        if (c.requests == 2) {
            const auto &calls = model->calls();
            EXPECT_EQ(calls[before + 1].prompt, calls[before].prompt + FoundationReplyGenerator::qualityCorrection());
            EXPECT_TRUE(calls[before + 1].prompt.endsWith("in the user's voice, or abstain."));
        }
    }

    answers = {QJsonObject{{"shouldSuggest", true}}};
    requests = 0;
    const auto broken = run(generator, conversation());
    ASSERT_TRUE(std::holds_alternative<ReplyGenerationError>(broken));
    EXPECT_EQ(std::get<ReplyGenerationError>(broken).kind, "DecodingError");
}

TEST_F(FoundationTest, ProbeSentences)
{
    using Reason = Platform::LanguageModel::Availability::Reason;
    FoundationReplyGenerator generator(model);
    const std::pair<Reason, const char *> reasons[] = {
        {Reason::deviceNotEligible, "This computer can't prepare replies on device."},
        {Reason::notEnabled, "Turn on the on-device model in your system settings to prepare replies."},
        {Reason::modelNotReady, "The system is still downloading its on-device model."},
        {Reason::other, "On-device reply generation isn't available on this computer."},
    };
    for (const auto &[reason, sentence] : reasons) {
        model->available.unavailableReason = reason;
        EXPECT_EQ(TestSupport::await(generator.probe()), ReplyGeneratorReadiness::unavailable(sentence));
    }
    EXPECT_EQ(model->sessionsMade(), 0);

    model->available.unavailableReason = Reason::none;
    model->text = [](const auto &) { return QStringLiteral("Ready"); };
    EXPECT_EQ(TestSupport::await(generator.probe()), ReplyGeneratorReadiness::ready());
    model->text = [](const auto &) { return Platform::LanguageModelError{"broken"}; };
    EXPECT_EQ(TestSupport::await(generator.probe()),
              ReplyGeneratorReadiness::unavailable("On-device reply generation isn't working on this computer."));
    ASSERT_FALSE(client->sent().empty());
    EXPECT_EQ(client->sent().back().properties.at("kind"),
              Platform::AnalyticsValue(QStringLiteral("reply_model_probe_failed")));
}

TEST_F(FoundationTest, StandardChecksReadTheConversation)
{
    // With the system's own checks, a time question and no known window are
    // refused before the model is asked.
    FoundationReplyGenerator generator(model);
    ReplyContext asking = conversation();
    asking.turns.last().text = QStringLiteral("Are you free tomorrow at 3pm for a quick call?");
    asking.facts.clear();
    EXPECT_EQ(outcomeOf(run(generator, asking)), ReplyGenerationOutcome::abstain(ReplyAbstention::calendarUnavailable));
    EXPECT_TRUE(model->calls().empty());
}
