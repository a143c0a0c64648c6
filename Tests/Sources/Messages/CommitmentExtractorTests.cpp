#include "Sources/Messages/CommitmentExtractor.h"

#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Platform/Fake/ScriptedLanguageModel.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <qcoro/qcorotask.h>

using namespace Messages;
using Platform::LanguageModel;
using Platform::LanguageModelError;
using Platform::ScriptedLanguageModel;
using Reason = LanguageModel::Availability::Reason;

namespace {

QJsonObject output(bool isCommitment, const QString &promise, const QString &nextAction = {},
                   double confidence = 0.9, bool workRelated = true)
{
    return {{"isCommitment", isCommitment}, {"confidence", confidence}, {"promise", promise},
            {"nextAction", nextAction}, {"workRelated", workRelated}};
}

ExtractionResult extractWith(ScriptedLanguageModel &model, const QString &text)
{
    FoundationModelsExtractor extractor(std::shared_ptr<LanguageModel>(&model, [](LanguageModel *) {}));
    return QCoro::waitFor(extractor.extract(text, QDateTime::currentDateTimeUtc()));
}

TEST(FoundationModelsExtractor, MapsTheModelsAnswer)
{
    const std::optional<ImportedCommitment> none;
    struct Case {
        const char *name;
        QJsonObject answer;
        std::optional<ImportedCommitment> expected;
    };
    const Case cases[] = {
        {"commitment", output(true, "I'll send the deck by Friday", "Send the deck", 0.8, true),
         ImportedCommitment{0.8, "I'll send the deck by Friday", QString("Send the deck"), true}},
        {"empty promise", output(true, ""), none},
        {"no commitment despite a promise", output(false, "I'll send it"), none},
        {"blank promise is kept", output(true, "   ", "", 0.5, false),
         ImportedCommitment{0.5, "   ", std::nullopt, false}},
        {"blank next action is kept", output(true, "call you", "  "),
         ImportedCommitment{0.9, "call you", QString("  "), true}},
        {"confidence is not clamped", output(true, "call you", "", 1.7),
         ImportedCommitment{1.7, "call you", std::nullopt, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLanguageModel model;
        model.guided = [&](const ScriptedLanguageModel::Call &) { return c.answer; };
        const auto result = extractWith(model, "I'll send the deck by Friday, promise");
        ASSERT_TRUE(std::holds_alternative<std::optional<ImportedCommitment>>(result));
        EXPECT_EQ(std::get<std::optional<ImportedCommitment>>(result), c.expected);
    }
}

TEST(FoundationModelsExtractor, AsksANewSessionWithTheMessageAlone)
{
    ScriptedLanguageModel model;
    model.guided = [](const ScriptedLanguageModel::Call &) { return output(false, ""); };
    extractWith(model, "  first message \n");
    extractWith(model, "second");

    EXPECT_EQ(model.sessionsMade(), 2);
    ASSERT_EQ(model.calls().size(), 2u);
    const auto &call = model.calls()[0];
    EXPECT_EQ(call.prompt, "  first message \n");
    EXPECT_EQ(call.instructions, FoundationModelsExtractor::instructions());
    EXPECT_EQ(call.instructions.size(), 535);
    EXPECT_EQ(call.instructions.toUtf8().size(), 537);
    EXPECT_TRUE(call.includeSchemaInPrompt);
    ASSERT_TRUE(call.schema.has_value());
    QStringList names;
    for (const auto &property : call.schema->properties)
        names << property.name;
    EXPECT_EQ(names, (QStringList{"isCommitment", "confidence", "promise", "nextAction", "workRelated"}));
    EXPECT_EQ(model.calls()[1].prompt, "second");
}

TEST(FoundationModelsExtractor, ModelFailuresComeBackAsErrors)
{
    ScriptedLanguageModel failing;
    failing.guided = [](const ScriptedLanguageModel::Call &) { return LanguageModelError{"context window exceeded"}; };
    EXPECT_EQ(std::get<ExtractionError>(extractWith(failing, "text")).description, "context window exceeded");

    ScriptedLanguageModel malformed;
    malformed.guided = [](const ScriptedLanguageModel::Call &) {
        return QJsonObject{{"isCommitment", true}, {"promise", "call you"}};
    };
    EXPECT_TRUE(std::holds_alternative<ExtractionError>(extractWith(malformed, "text")));
}

TEST(FoundationModelsExtractor, ProbeAnswers)
{
    struct Case {
        const char *name;
        Reason reason;
        bool liveCheckFails;
        ExtractorReadiness expected;
        int failures;
    };
    const Case cases[] = {
        {"ready", Reason::none, false, ExtractorReadiness::ready(), 0},
        {"device", Reason::deviceNotEligible, false,
         ExtractorReadiness::unavailable("This computer can't run on-device extraction."), 0},
        {"not enabled", Reason::notEnabled, false,
         ExtractorReadiness::unavailable("Turn on the on-device model in the system settings to use this."), 0},
        {"not ready", Reason::modelNotReady, false,
         ExtractorReadiness::unavailable("The system is still downloading its on-device model. Try again shortly."), 0},
        {"other", Reason::other, false,
         ExtractorReadiness::unavailable("On-device extraction isn't available on this computer."), 0},
        {"live check fails", Reason::none, true,
         ExtractorReadiness::unavailable("On-device extraction isn't working on this computer."), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto analytics = Platform::RecordingAnalyticsClient::install();
        ScriptedLanguageModel model;
        model.available = {c.reason};
        model.text = [&](const ScriptedLanguageModel::Call &) -> Platform::LanguageModelResult<QString> {
            if (c.liveCheckFails)
                return LanguageModelError{"model crashed"};
            return QString("ok");
        };
        FoundationModelsExtractor extractor(std::shared_ptr<LanguageModel>(&model, [](LanguageModel *) {}));
        EXPECT_EQ(QCoro::waitFor(extractor.probe()), c.expected);

        const bool asked = c.reason == Reason::none;
        ASSERT_EQ(model.calls().size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_EQ(model.calls()[0].instructions, "Answer with one word.");
            EXPECT_EQ(model.calls()[0].prompt, "Say ok.");
        }
        const auto sent = analytics->sent();
        ASSERT_EQ(int(sent.size()), c.failures);
        if (c.failures) {
            EXPECT_EQ(sent[0], (Platform::RecordingAnalyticsClient::Event{
                                   "failure", {{"kind", QString("fm_probe_failed")}}}));
        }
    }
    Platform::AnalyticsClient::setShared(nullptr);
}

TEST(CommitmentExtractorChoice, ThisSystemHasNoOnDeviceModel)
{
    auto extractor = makeCommitmentExtractor();
    auto *none = dynamic_cast<NoExtractor *>(extractor.get());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(QCoro::waitFor(extractor->probe()),
              ExtractorReadiness::unavailable("On-device extraction isn't available on this system."));
    const auto result = QCoro::waitFor(extractor->extract("I'll call you tomorrow", QDateTime()));
    EXPECT_EQ(std::get<std::optional<ImportedCommitment>>(result), std::nullopt);

    auto model = std::make_shared<ScriptedLanguageModel>();
    EXPECT_NE(dynamic_cast<FoundationModelsExtractor *>(makeCommitmentExtractor(model).get()), nullptr);
}

} // namespace
