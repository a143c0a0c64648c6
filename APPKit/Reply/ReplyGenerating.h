#pragma once
// The interface of a reply generator: a readiness probe and a generation
// that answers an outcome or an error value (nothing is thrown across the
// event loop).

#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Reply/ReplyGenerationOutcome.h"
#include "APPKit/Support/Cancellation.h"

#include <QString>
#include <QCoroTask>
#include <optional>
#include <variant>

namespace Reply {

// A generator's readiness: `ready`, or `unavailable` with a reason text.
struct ReplyGeneratorReadiness {
    std::optional<QString> unavailableReason; // absent: ready

    static ReplyGeneratorReadiness ready() { return {}; }
    static ReplyGeneratorReadiness unavailable(QString reason) { return {std::move(reason)}; }
    bool isReady() const { return !unavailableReason.has_value(); }

    // Both ready, or both unavailable with canonically equal reasons.
    friend bool operator==(const ReplyGeneratorReadiness &a, const ReplyGeneratorReadiness &b);
};

// A generation that failed. `kind` names the failure for diagnostics and
// analytics (e.g. "APIError"); `detail` is private and never logged at
// default levels.
struct ReplyGenerationError {
    QString kind;
    QString detail;
    bool operator==(const ReplyGenerationError &) const = default;
};

using ReplyGenerationResult = std::variant<ReplyGenerationOutcome, ReplyGenerationError>;

class ReplyGenerating {
public:
    virtual ~ReplyGenerating() = default;

    virtual QCoro::Task<ReplyGeneratorReadiness> probe() = 0;

    // Called three ways: an initial suggestion with both texts absent; a
    // revision with `revising` holding the ready suggestion's text and
    // `instruction` the user's instruction; an intent with `revising` absent
    // and `instruction` what the reply should achieve. Cancelling `cancel`
    // aborts whatever the generation waits on; its answer is then dropped.
    virtual QCoro::Task<ReplyGenerationResult> generate(ReplyContext context, std::optional<QString> revising,
                                                        std::optional<QString> instruction,
                                                        Support::CancelToken cancel) = 0;
};

} // namespace Reply
