#pragma once
// Drives the reply session of the composer in view: probes the generator's
// readiness, runs one generation at a time (a superseded one can no longer
// change the session), feeds each outcome to the session machine, reports
// every phase change to one callback, and records a diagnostic stage, log
// lines and analytics events for each step. No conversation, instruction or
// suggestion text is ever logged or recorded. Main thread only.

#include "APPKit/Reply/ReplyGenerating.h"
#include "APPKit/Reply/ReplySessionMachine.h"
#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/Cancellation.h"
#include "APPKit/Support/Clock.h"
#include "APPKit/Support/UserDefaults.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace Reply {

class ReplyCoordinator : public QObject {
    Q_OBJECT
public:
    struct Environment {
        Support::UserDefaults *defaults = nullptr; // the standard store when null
        Support::Now now;                          // wall clock (first-use stamps)
        std::function<qint64()> monotonicMS;       // continuous clock for elapsed times
        std::function<Support::Calendar()> calendar; // the user's calendar (evidence days)
        std::function<QUuid()> makeID;             // request and suggestion ids
    };

    static inline const QString stageKey = QStringLiteral("reply.diagnostic.lastModelStage");
    static inline const QString firstContextualInsertKey = QStringLiteral("analytics.firstContextualInsertAt");

    explicit ReplyCoordinator(std::shared_ptr<ReplyGenerating> generator, QObject *parent = nullptr);
    ReplyCoordinator(std::shared_ptr<ReplyGenerating> generator, Environment environment, QObject *parent = nullptr);
    ~ReplyCoordinator() override;

    const ReplySessionMachine &machine() const { return m_machine; }
    const ReplyGeneratorReadiness &readiness() const { return m_readiness; }
    // Called with the machine's phase after each operation that reports.
    std::function<void(const ReplySessionMachine::Phase &)> onPhaseChange;

    void start();
    void observe(const ReplyContext &context);
    void prepare(const ReplyContext &context);
    void invalidate(const std::optional<ReplyOwner> &unless);
    void revise(const ReplyContext &context, const QString &instruction);
    void supplyIntent(const ReplyContext &context, const QString &instruction);
    std::optional<ReplySuggestion> beginInsertion(const ReplyOwner &owner);
    void markInserted(const ReplySuggestion &suggestion, const QString &adapter);
    void markInsertionFailed(const ReplySuggestion &suggestion, const QString &adapter, bool unverified);

signals:
    void machineChanged();   // only on a real change of phase
    void readinessChanged(); // only on a real change

private:
    enum class TaskKind { initial, revision, intent };

    // Runs `operation` on a copy of the machine, publishes a changed one,
    // and reports the phase when `report` says so for the operation's result.
    template <typename Operation>
    auto mutate(Operation operation);
    void report();
    void setReadiness(const ReplyGeneratorReadiness &readiness);
    void cancelGeneration();
    void writeStage(const QString &stage);
    QString generationMode() const;
    void startGeneration(TaskKind kind, ReplyContext context, QUuid requestID, std::optional<QString> revising,
                         std::optional<QString> instruction);
    QCoro::Task<void> runGeneration(TaskKind kind, ReplyContext context, QUuid requestID,
                                    std::optional<QString> revising, std::optional<QString> instruction,
                                    qint64 startedAt, Support::CancelToken cancel);
    QCoro::Task<void> runProbe(Support::CancelToken cancel);
    void recordOutcome(const ReplyGenerationOutcome &outcome, const ReplyContext &context, qint64 ms,
                       const QString &label);
    void steer(const ReplyContext &context, const QString &instruction, TaskKind kind);

    std::shared_ptr<ReplyGenerating> m_generator;
    Environment m_env;
    ReplySessionMachine m_machine;
    ReplyGeneratorReadiness m_readiness;
    std::optional<Support::CancelToken> m_generation;
    std::optional<Support::CancelToken> m_probe;
};

} // namespace Reply
