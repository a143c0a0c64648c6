#include "Sources/Reply/CloudReplyGenerator.h"

#include "APPKit/Reply/ReplyQualityGuard.h"
#include "APPKit/Support/Text.h"
#include "Sources/Reply/ReplyModelAnswer.h"
#include "Sources/Services/AuthService.h"

#include <QJsonArray>

namespace Reply {

namespace {

using Answer = ReplyModelAnswer;

ReplyGenerationError errorFor(const APIFailure &failure)
{
    static const char *const kinds[] = {"APIError", "URLError", "DecodingError"};
    return {QString::fromLatin1(kinds[failure.index()]), describe(failure)};
}

} // namespace

CloudReplyGenerator::CloudReplyGenerator(APIClient api, ReplyGroundingChecks checks)
    : m_api(std::move(api))
    , m_checks(std::move(checks))
{
}

QCoro::Task<ReplyGeneratorReadiness> CloudReplyGenerator::probe()
{
    if (!m_api.baseURL)
        co_return ReplyGeneratorReadiness::unavailable(QStringLiteral("Cloud replies aren't configured in this build."));
    const auto token = co_await AuthService::shared().bearer();
    if (!token)
        co_return ReplyGeneratorReadiness::unavailable(
            QStringLiteral("Cloud replies couldn't establish a private Crayoned session."));
    co_return ReplyGeneratorReadiness::ready();
}

QJsonObject CloudReplyGenerator::requestBody(const ReplyContext &bounded, const std::optional<QString> &revising,
                                             const std::optional<QString> &instruction)
{
    using Support::Text::graphemePrefix;
    QJsonObject body;
    body.insert(QStringLiteral("source"), QJsonObject{{QStringLiteral("appName"), bounded.source.appName},
                                                      {QStringLiteral("adapterID"), bounded.source.adapterID}});
    QJsonArray turns;
    for (const ReplyTurn &turn : bounded.turns)
        turns.append(QJsonObject{{QStringLiteral("speaker"), rawValue(turn.speaker)},
                                 {QStringLiteral("text"), turn.text}});
    body.insert(QStringLiteral("turns"), turns);
    if (bounded.composerDraft)
        body.insert(QStringLiteral("composerDraft"), *bounded.composerDraft);
    QJsonArray facts;
    for (const ReplyFact &fact : bounded.facts)
        facts.append(QJsonObject{{QStringLiteral("id"), fact.id},
                                 {QStringLiteral("kind"), rawValue(fact.kind)},
                                 {QStringLiteral("statement"), fact.statement},
                                 {QStringLiteral("sourceLabel"), fact.sourceLabel}});
    body.insert(QStringLiteral("facts"), facts);
    QJsonArray evidence;
    for (const ReplyEvidence &item : bounded.evidence)
        evidence.append(QJsonObject{{QStringLiteral("id"), item.id},
                                    {QStringLiteral("kind"), rawValue(item.kind)},
                                    {QStringLiteral("summary"), item.summary},
                                    {QStringLiteral("sourceLabel"), item.sourceLabel}});
    body.insert(QStringLiteral("evidence"), evidence);
    if (instruction) {
        const QString kept = graphemePrefix(*instruction, maxInstructionCharacters);
        if (revising)
            body.insert(QStringLiteral("revision"),
                        QJsonObject{{QStringLiteral("priorSuggestion"),
                                     graphemePrefix(*revising, maxPriorSuggestionCharacters)},
                                    {QStringLiteral("instruction"), kept}});
        else
            body.insert(QStringLiteral("intent"), QJsonObject{{QStringLiteral("instruction"), kept}});
    }
    return body;
}

ReplyAbstention CloudReplyGenerator::abstention(const QString &code)
{
    const QString lowered = Support::Text::lowercased(code);
    if (lowered == QLatin1String("no_reply_needed"))
        return ReplyAbstention::noReplyNeeded;
    if (lowered == QLatin1String("calendar_unavailable"))
        return ReplyAbstention::calendarUnavailable;
    if (lowered == QLatin1String("unsafe"))
        return ReplyAbstention::unsafe;
    return ReplyAbstention::incompleteContext;
}

QCoro::Task<ReplyGenerationResult> CloudReplyGenerator::generate(ReplyContext context,
                                                                 std::optional<QString> revising,
                                                                 std::optional<QString> instruction,
                                                                 Support::CancelToken cancel)
{
    const ReplyContext bounded = context.bounded(ReplyContext::standardMaxCharacters, ReplyContext::standardMaxTurns);
    const QJsonObject body = requestBody(bounded, revising, instruction);
    if (!m_api.baseURL)
        co_return errorFor(URLError::authenticationRequired());

    const APIResult<Answer> result =
        co_await m_api.post<Answer>(QStringLiteral("api/reply"), body, timeoutSeconds, cancel);
    if (!result)
        co_return errorFor(result.failure());
    const Answer &answer = result.value();

    if (!answer.shouldSuggest)
        co_return ReplyGenerationOutcome::abstain(abstention(answer.abstentionCode));
    const QString text = Support::Text::trimmedWhitespaceAndNewlines(answer.reply);
    if (text.isEmpty() || !ReplyQualityGuard::accepts(text, bounded))
        co_return ReplyGenerationOutcome::abstain(ReplyAbstention::incompleteContext);

    const QStringList usedEvidence = idsNaming(answer.usedEvidenceIDs, evidenceIDs(bounded));
    const QStringList usedFacts = idsNaming(answer.usedFactIDs, factIDs(bounded));
    if (!m_checks.claimsHold(text, usedFacts, bounded))
        co_return ReplyGenerationOutcome::abstain(ReplyAbstention::unsafe);
    co_return ReplyGenerationOutcome::suggestion(text, uniqueSorted(usedEvidence), uniqueSorted(usedFacts));
}

} // namespace Reply
