#include "Sources/Reply/ReplyGeneratorRouter.h"

#include "APPKit/Reply/ReplyQualityGuard.h"
#include "APPKit/Support/Text.h"
#include "Sources/Reply/BrowserReplyRoute.h"
#include "Sources/Reply/CloudReplyGenerator.h"
#include "Sources/Reply/FoundationReplyGenerator.h"
#include "Sources/Reply/ReplyWording.h"

#include <QLocale>

namespace Reply {

QCoro::Task<ReplyGeneratorReadiness> NoReplyGenerator::probe()
{
    co_return ReplyGeneratorReadiness::unavailable(m_reason);
}

QCoro::Task<ReplyGenerationResult> NoReplyGenerator::generate(ReplyContext, std::optional<QString>,
                                                              std::optional<QString>, Support::CancelToken)
{
    co_return ReplyGenerationOutcome::abstain(ReplyAbstention::modelUnavailable);
}

ReplyGeneratorRouter::ReplyGeneratorRouter(Support::UserDefaults &defaults,
                                           std::shared_ptr<Platform::LanguageModel> model,
                                           ReplyGroundingChecks checks)
    : m_defaults(defaults)
    , m_model(std::move(model))
    , m_checks(std::move(checks))
{
}

std::unique_ptr<ReplyGenerating> ReplyGeneratorRouter::chosen() const
{
    // Read at every call, so the switch takes effect without a restart.
    if (m_defaults.boolValue(cloudRepliesKey))
        return std::make_unique<CloudReplyGenerator>(APIClient::configured(), m_checks);
    if (m_model && m_model->isSupported())
        return std::make_unique<FoundationReplyGenerator>(m_model, m_checks);
    return std::make_unique<NoReplyGenerator>(ReplyWording::onDeviceRepliesUnsupported());
}

QCoro::Task<ReplyGeneratorReadiness> ReplyGeneratorRouter::probe()
{
    const std::unique_ptr<ReplyGenerating> generator = chosen();
    co_return co_await generator->probe();
}

QCoro::Task<ReplyGenerationResult> ReplyGeneratorRouter::generate(ReplyContext context,
                                                                  std::optional<QString> revising,
                                                                  std::optional<QString> instruction,
                                                                  Support::CancelToken cancel)
{
    if (!revising && !instruction && ReplyQualityGuard::requiresUserIntent(context))
        co_return ReplyGenerationOutcome::abstain(ReplyAbstention::userIntentRequired);
    if (auto demo = explicitLaunchDemoOutcome(context, revising, instruction))
        co_return *demo;
    const std::unique_ptr<ReplyGenerating> generator = chosen();
    co_return co_await generator->generate(std::move(context), std::move(revising), std::move(instruction),
                                           std::move(cancel));
}

std::optional<ReplyGenerationOutcome>
ReplyGeneratorRouter::explicitLaunchDemoOutcome(const ReplyContext &context, const std::optional<QString> &revising,
                                                const std::optional<QString> &instruction)
{
    if (!context.source.deepLink)
        return std::nullopt;
    const QUrl components(context.source.deepLink->toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!components.isValid() || !BrowserReplyRoute::isExplicitFixture(components))
        return std::nullopt;

    const QString locale = QLocale().name();
    auto mentions = [&locale](const QString &text, const QString &needle) {
        return Support::Text::caseless(text, locale).contains(Support::Text::caseless(needle, locale));
    };
    QStringList usedEvidence;
    for (const ReplyEvidence &item : context.evidence)
        if (mentions(item.summary, QStringLiteral("$42k")) || mentions(item.summary, QStringLiteral("sign-off")))
            usedEvidence.append(item.id);
    QStringList usedFacts;
    for (const ReplyFact &fact : context.facts)
        if (mentions(fact.statement, QStringLiteral("3:30")))
            usedFacts.append(fact.id);

    const bool revision = revising.has_value() && instruction.has_value();
    if (context.source.adapterID.startsWith(QLatin1String("gmail-"))) {
        const QString text = revision
            ? QStringLiteral("Thursday at 3:30 works for me. I\u2019ll keep it within the approved $42k scope, but I "
                             "won\u2019t promise the revised deck until Jonas has signed off.")
            : QStringLiteral("Thursday at 3:30 works for me. I\u2019ll keep it within the approved $42k scope and "
                             "send the revised deck beforehand if Jonas signs off today.");
        return ReplyGenerationOutcome::suggestion(text, usedEvidence, usedFacts);
    }
    const QString text = revision
        ? QStringLiteral("Thanks, Elena \u2014 please use the approved $42k scope. If you can, could you send the "
                         "introduction by 4? Really appreciate it.")
        : QStringLiteral("Please use the approved $42k scope for the introduction. Sending it today would be perfect.");
    return ReplyGenerationOutcome::suggestion(text, usedEvidence, {});
}

} // namespace Reply
