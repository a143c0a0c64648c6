#pragma once
// Replies prepared by the on-device language model: a structured answer to
// fixed instructions and a sectioned prompt, one second request with a
// quality correction when the guard refuses the first reply, and the same id
// filter and claim check as the backend's replies. Refuses without asking the
// model when there are no turns, or when a time is asked for and no
// availability window is known.

#include "APPKit/Reply/ReplyGenerating.h"
#include "Platform/LanguageModel.h"
#include "Sources/Reply/ReplyGroundingChecks.h"

#include <memory>

namespace Reply {

class FoundationReplyGenerator : public ReplyGenerating {
public:
    static constexpr int maxPriorSuggestionCharacters = 2000;
    static constexpr int maxInstructionCharacters = 1000;

    explicit FoundationReplyGenerator(std::shared_ptr<Platform::LanguageModel> model,
                                      ReplyGroundingChecks checks = ReplyGroundingChecks::standard());

    // Unavailable with the sentence of the model's reason; when available, a
    // short live request (its failure records "reply_model_probe_failed").
    QCoro::Task<ReplyGeneratorReadiness> probe() override;
    // A failing model request comes back as an error of kind
    // "LanguageModelError"; an answer missing a key, as "DecodingError".
    QCoro::Task<ReplyGenerationResult> generate(ReplyContext context, std::optional<QString> revising,
                                                std::optional<QString> instruction,
                                                Support::CancelToken cancel) override;

    static QString instructions();
    static QString qualityCorrection();
    static Platform::GuidedSchema schema();
    // The prompt for an already bounded context.
    static QString prompt(const ReplyContext &bounded, const std::optional<QString> &revising,
                          const std::optional<QString> &instruction);
    // The answer's abstention code, lower-cased and trimmed.
    static ReplyAbstention abstention(const QString &code);

private:
    std::shared_ptr<Platform::LanguageModel> m_model;
    ReplyGroundingChecks m_checks;
};

} // namespace Reply
