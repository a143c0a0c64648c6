#include "Sources/Messages/CommitmentExtractor.h"

#include "APPKit/Support/Json.h"
#include "Sources/Messages/MessagesWording.h"
#include "Sources/Services/Analytics.h"

namespace Messages {

using Platform::GuidedSchema;
using Platform::LanguageModel;
using Platform::LanguageModelError;

QCoro::Task<ExtractorReadiness> NoExtractor::probe()
{
    co_return ExtractorReadiness::unavailable(m_reason);
}

QCoro::Task<ExtractionResult> NoExtractor::extract(QString, QDateTime)
{
    co_return std::optional<ImportedCommitment>();
}

FoundationModelsExtractor::FoundationModelsExtractor(std::shared_ptr<LanguageModel> model)
    : m_model(std::move(model))
{
}

QString FoundationModelsExtractor::instructions()
{
    return QStringLiteral(
        "You classify a single message the user has already sent to one other person.\n\n"
        "Decide whether the user committed themself to a future action. Copy the commitment word for word out "
        "of the message \u2014 never reword it, never tidy it, never complete it. If you cannot copy it exactly, "
        "say it is not a commitment.\n\n"
        "Abstain whenever you are unsure. A missed commitment costs nothing. A wrong one costs trust.\n\n"
        "workRelated is true only for work, client or business matters. Anything about family, health, "
        "relationships or personal life is false.");
}

GuidedSchema FoundationModelsExtractor::outputSchema()
{
    using Type = GuidedSchema::Property::Type;
    return GuidedSchema{
        QStringLiteral("Output"),
        {
            {QStringLiteral("isCommitment"), Type::boolean,
             QStringLiteral("true only if the sender commits themself to a future action")},
            {QStringLiteral("confidence"), Type::number, QStringLiteral("0 to 1, how certain you are")},
            {QStringLiteral("promise"), Type::string,
             QStringLiteral("the commitment copied word for word from the message, or empty")},
            {QStringLiteral("nextAction"), Type::string, QStringLiteral("a short suggested next step, or empty")},
            {QStringLiteral("workRelated"), Type::boolean,
             QStringLiteral("true only for work, client or business matters, never personal")},
        }};
}

namespace {

QString unavailableText(LanguageModel::Availability::Reason reason)
{
    using Reason = LanguageModel::Availability::Reason;
    switch (reason) {
    case Reason::deviceNotEligible:
        return Wording::deviceNotEligible();
    case Reason::notEnabled:
        return Wording::modelNotEnabled();
    case Reason::modelNotReady:
        return Wording::modelNotReady();
    case Reason::none:
    case Reason::other:
        break;
    }
    return Wording::extractionUnavailable();
}

// The guided answer as the finding: a commitment only when the model says so
// and copied a non-empty promise.
ExtractionResult commitmentFrom(const QJsonObject &output)
{
    try {
        const bool isCommitment = Support::Json::requireBool(output, QStringLiteral("isCommitment"));
        const double confidence = Support::Json::requireNumber(output, QStringLiteral("confidence"));
        const QString promise = Support::Json::requireString(output, QStringLiteral("promise"));
        const QString nextAction = Support::Json::requireString(output, QStringLiteral("nextAction"));
        const bool workRelated = Support::Json::requireBool(output, QStringLiteral("workRelated"));
        if (!isCommitment || promise.isEmpty())
            return std::optional<ImportedCommitment>();
        return std::optional<ImportedCommitment>(ImportedCommitment{
            confidence, promise, nextAction.isEmpty() ? std::nullopt : std::optional<QString>(nextAction),
            workRelated});
    } catch (const Support::Json::DecodeError &error) {
        return ExtractionError{QStringLiteral("the model's answer doesn't fit its schema: ")
                               + QString::fromUtf8(error.what())};
    }
}

} // namespace

QCoro::Task<ExtractorReadiness> FoundationModelsExtractor::probe()
{
    const auto model = m_model;
    const LanguageModel::Availability availability = model->availability();
    if (!availability.isAvailable())
        co_return ExtractorReadiness::unavailable(unavailableText(availability.unavailableReason));

    const auto session = model->makeSession(QStringLiteral("Answer with one word."));
    const auto answer = co_await session->respond(QStringLiteral("Say ok."));
    if (const auto *error = std::get_if<LanguageModelError>(&answer)) {
        Analytics::failure(QStringLiteral("fm_probe_failed"), error->description);
        co_return ExtractorReadiness::unavailable(Wording::extractionNotWorking());
    }
    co_return ExtractorReadiness::ready();
}

QCoro::Task<ExtractionResult> FoundationModelsExtractor::extract(QString text, QDateTime)
{
    const auto model = m_model;
    const auto session = model->makeSession(instructions());
    const auto answer = co_await session->respond(text, outputSchema(), true);
    if (const auto *error = std::get_if<LanguageModelError>(&answer))
        co_return ExtractionError{error->description};
    co_return commitmentFrom(std::get<QJsonObject>(answer));
}

std::shared_ptr<CommitmentExtracting> makeCommitmentExtractor(std::shared_ptr<LanguageModel> model)
{
    if (model && model->isSupported())
        return std::make_shared<FoundationModelsExtractor>(std::move(model));
    return std::make_shared<NoExtractor>(Wording::extractionNotSupported());
}

} // namespace Messages
