#pragma once
// A reply generator for tests: probes answer a set readiness; every
// generation waits until the test answers it, and records its arguments and
// cancel token.

#include "APPKit/Reply/ReplyGenerating.h"

#include <QCoroFuture>
#include <QPromise>
#include <memory>
#include <vector>

namespace TestSupport {

class ScriptedReplyGenerator : public Reply::ReplyGenerating {
public:
    struct Call {
        Reply::ReplyContext context;
        std::optional<QString> revising;
        std::optional<QString> instruction;
        Support::CancelToken cancel;
        std::shared_ptr<QPromise<Reply::ReplyGenerationResult>> promise;
    };

    Reply::ReplyGeneratorReadiness readiness = Reply::ReplyGeneratorReadiness::ready();
    std::vector<Call> calls;

    QCoro::Task<Reply::ReplyGeneratorReadiness> probe() override { co_return readiness; }

    QCoro::Task<Reply::ReplyGenerationResult> generate(Reply::ReplyContext context, std::optional<QString> revising,
                                                       std::optional<QString> instruction,
                                                       Support::CancelToken cancel) override
    {
        auto promise = std::make_shared<QPromise<Reply::ReplyGenerationResult>>();
        promise->start();
        QFuture<Reply::ReplyGenerationResult> future = promise->future();
        calls.push_back({std::move(context), std::move(revising), std::move(instruction), cancel, promise});
        co_return co_await future;
    }

    void answer(size_t call, const Reply::ReplyGenerationResult &result)
    {
        calls.at(call).promise->addResult(result);
        calls.at(call).promise->finish();
    }
};

} // namespace TestSupport
