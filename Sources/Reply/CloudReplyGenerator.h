#pragma once
// Replies prepared by the maker's backend ("api/reply"): one bounded
// conversation with its facts, evidence and the user's guidance goes out; the
// answer is shown only when it is not empty, the quality guard accepts it and
// every claimed time lies in a fact the answer says it used.

#include "APPKit/Reply/ReplyGenerating.h"
#include "Sources/Reply/ReplyGroundingChecks.h"
#include "Sources/Services/APIClient.h"

#include <QJsonObject>

namespace Reply {

class CloudReplyGenerator : public ReplyGenerating {
public:
    static constexpr double timeoutSeconds = 14;
    static constexpr int maxPriorSuggestionCharacters = 2000;
    static constexpr int maxInstructionCharacters = 1000;

    explicit CloudReplyGenerator(APIClient api = APIClient::configured(),
                                 ReplyGroundingChecks checks = ReplyGroundingChecks::standard());

    QCoro::Task<ReplyGeneratorReadiness> probe() override;
    // Failures come back as errors of kind "APIError", "URLError" or
    // "DecodingError" (no base URL or no session: "URLError", nothing sent).
    QCoro::Task<ReplyGenerationResult> generate(ReplyContext context, std::optional<QString> revising,
                                                std::optional<QString> instruction,
                                                Support::CancelToken cancel) override;

    // The request body for an already bounded context.
    static QJsonObject requestBody(const ReplyContext &bounded, const std::optional<QString> &revising,
                                   const std::optional<QString> &instruction);
    // The answer's abstention code, lower-cased but not trimmed.
    static ReplyAbstention abstention(const QString &code);

private:
    APIClient m_api;
    ReplyGroundingChecks m_checks;
};

} // namespace Reply
