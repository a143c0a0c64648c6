#pragma once
// The one generator the reply coordinator holds. At every call it picks the
// generator afresh: the backend when the user's cloud-replies switch is on,
// else the on-device model where the system has one, else none. Before
// delegating a generation it asks for the user's intent when the latest
// incoming messages are an invitation, and answers the built-in practice and
// launch-demonstration pages with fixed texts.

#include "APPKit/Reply/ReplyGenerating.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/LanguageModel.h"
#include "Sources/Reply/ReplyGroundingChecks.h"

#include <functional>
#include <memory>

namespace Reply {

// Stands in wherever no generator can run: unavailable with its reason, and
// an abstention for every request.
class NoReplyGenerator : public ReplyGenerating {
public:
    explicit NoReplyGenerator(QString reason) : m_reason(std::move(reason)) {}
    QCoro::Task<ReplyGeneratorReadiness> probe() override;
    QCoro::Task<ReplyGenerationResult> generate(ReplyContext context, std::optional<QString> revising,
                                                std::optional<QString> instruction,
                                                Support::CancelToken cancel) override;
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

class ReplyGeneratorRouter : public ReplyGenerating {
public:
    // The user default that sends replies to the backend.
    static inline const QString cloudRepliesKey = QStringLiteral("cloudRepliesEnabled");

    explicit ReplyGeneratorRouter(Support::UserDefaults &defaults = Support::UserDefaults::standard(),
                                  std::shared_ptr<Platform::LanguageModel> model = Platform::LanguageModel::systemDefault(),
                                  ReplyGroundingChecks checks = ReplyGroundingChecks::standard());

    QCoro::Task<ReplyGeneratorReadiness> probe() override;
    QCoro::Task<ReplyGenerationResult> generate(ReplyContext context, std::optional<QString> revising,
                                                std::optional<QString> instruction,
                                                Support::CancelToken cancel) override;

    // The generator a call would use now.
    std::unique_ptr<ReplyGenerating> chosen() const;
    // The fixed outcome of a practice or launch-demonstration page, if the
    // context is one.
    static std::optional<ReplyGenerationOutcome> explicitLaunchDemoOutcome(const ReplyContext &context,
                                                                           const std::optional<QString> &revising,
                                                                           const std::optional<QString> &instruction);

private:
    Support::UserDefaults &m_defaults;
    std::shared_ptr<Platform::LanguageModel> m_model;
    ReplyGroundingChecks m_checks;
};

} // namespace Reply
