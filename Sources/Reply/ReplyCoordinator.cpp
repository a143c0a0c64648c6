#include "Sources/Reply/ReplyCoordinator.h"

#include "APPKit/Support/Text.h"
#include "Sources/Services/Analytics.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>

namespace Reply {

Q_LOGGING_CATEGORY(lcReplyModel, "com.larkspur.vellum.mac.reply-model")

namespace {

struct TaskTexts {
    const char *label;
    const char *failureOutcome;
    const char *failureKind;
};

TaskTexts textsFor(int kind)
{
    static const TaskTexts texts[] = {{"suggested", "failed", "reply_generation_failed"},
                                      {"revised", "revision_failed", "reply_revision_failed"},
                                      {"intent_guided", "intent_failed", "reply_intent_failed"}};
    return texts[kind];
}

ReplySuggestionKind suggestionKind(int kind)
{
    static const ReplySuggestionKind kinds[] = {ReplySuggestionKind::initial, ReplySuggestionKind::revision,
                                                ReplySuggestionKind::intent};
    return kinds[kind];
}

qint64 characterCount(const QString &text)
{
    return Support::Text::graphemeCount(text);
}

} // namespace

ReplyCoordinator::ReplyCoordinator(std::shared_ptr<ReplyGenerating> generator, QObject *parent)
    : ReplyCoordinator(std::move(generator), Environment(), parent)
{
}

ReplyCoordinator::ReplyCoordinator(std::shared_ptr<ReplyGenerating> generator, Environment environment,
                                   QObject *parent)
    : QObject(parent)
    , m_generator(std::move(generator))
    , m_env(std::move(environment))
    , m_readiness(ReplyGeneratorReadiness::unavailable(QStringLiteral("Checking on-device reply availability.")))
{
    if (!m_env.defaults)
        m_env.defaults = &Support::UserDefaults::standard();
    if (!m_env.now)
        m_env.now = Support::systemNow();
    if (!m_env.monotonicMS) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_env.monotonicMS = [timer] { return timer->elapsed(); };
    }
    if (!m_env.calendar)
        m_env.calendar = [] { return Support::Calendar::current(); };
    m_machine = ReplySessionMachine(m_env.makeID, m_env.now);
}

ReplyCoordinator::~ReplyCoordinator()
{
    if (m_generation)
        m_generation->cancel();
    if (m_probe)
        m_probe->cancel();
}

template <typename Operation>
auto ReplyCoordinator::mutate(Operation operation)
{
    ReplySessionMachine next = m_machine;
    auto publish = [&] {
        const bool changed = !(next == m_machine);
        m_machine = std::move(next);
        if (changed)
            emit machineChanged();
    };
    if constexpr (std::is_void_v<decltype(operation(next))>) {
        operation(next);
        publish();
    } else {
        auto result = operation(next);
        publish();
        return result;
    }
}

void ReplyCoordinator::report()
{
    if (onPhaseChange)
        onPhaseChange(m_machine.phase());
}

void ReplyCoordinator::setReadiness(const ReplyGeneratorReadiness &readiness)
{
    if (readiness == m_readiness)
        return;
    m_readiness = readiness;
    emit readinessChanged();
}

void ReplyCoordinator::cancelGeneration()
{
    if (m_generation)
        m_generation->cancel();
    m_generation.reset();
}

void ReplyCoordinator::writeStage(const QString &stage)
{
    m_env.defaults->setValue(stageKey, stage);
}

QString ReplyCoordinator::generationMode() const
{
    return m_env.defaults->boolValue(QStringLiteral("cloudRepliesEnabled")) ? QStringLiteral("cloud")
                                                                              : QStringLiteral("local");
}

void ReplyCoordinator::start()
{
    if (m_probe)
        m_probe->cancel();
    m_probe = Support::CancelToken();
    runProbe(*m_probe);
}

QCoro::Task<void> ReplyCoordinator::runProbe(Support::CancelToken cancel)
{
    QPointer<ReplyCoordinator> self(this);
    std::shared_ptr<ReplyGenerating> generator = m_generator;
    Support::UserDefaults *defaults = m_env.defaults;
    const ReplyGeneratorReadiness readiness = co_await generator->probe();
    if (cancel.isCancelled())
        co_return;
    if (self)
        self->setReadiness(readiness);
    const bool ready = readiness.isReady();
    defaults->setValue(stageKey, ready ? QStringLiteral("ready") : QStringLiteral("unavailable"));
    qCInfo(lcReplyModel, "probe-ready=%d", ready ? 1 : 0);
    Analytics::replyModelReadiness(ready);
}

void ReplyCoordinator::observe(const ReplyContext &context)
{
    if (const auto owner = m_machine.owner(); owner && *owner == context.owner)
        return;
    cancelGeneration();
    mutate([&](ReplySessionMachine &m) { m.observe(context.owner); });
    report();

    qint64 characters = 0;
    for (const ReplyTurn &turn : context.turns)
        characters += characterCount(turn.text);
    Analytics::capture(QStringLiteral("reply_context_observed"),
                       {{QStringLiteral("adapter"), context.source.adapterID},
                        {QStringLiteral("turn_count"), qint64(context.turns.size())},
                        {QStringLiteral("character_count"), characters},
                        {QStringLiteral("has_composer_draft"),
                         context.composerDraft.has_value() && !context.composerDraft->isEmpty()},
                        {QStringLiteral("verified_fact_count"), qint64(context.facts.size())},
                        {QStringLiteral("evidence_count"), qint64(context.evidence.size())}});
}

void ReplyCoordinator::invalidate(const std::optional<ReplyOwner> &unless)
{
    const auto owner = m_machine.owner();
    if ((!owner && !unless) || (owner && unless && *owner == *unless))
        return;
    cancelGeneration();
    mutate([&](ReplySessionMachine &m) { m.invalidate(unless); });
    report();
}

void ReplyCoordinator::prepare(const ReplyContext &context)
{
    cancelGeneration();
    const QUuid requestID = mutate([&](ReplySessionMachine &m) { return m.beginPreparation(context.owner); });
    report();

    if (!m_readiness.isReady()) {
        mutate([&](ReplySessionMachine &m) {
            return m.receive(ReplyGenerationOutcome::abstain(ReplyAbstention::modelUnavailable), requestID,
                             context.owner, ReplySuggestionKind::initial);
        });
        report();
        Analytics::capture(QStringLiteral("reply_prepared"),
                           {{QStringLiteral("adapter"), context.source.adapterID},
                            {QStringLiteral("outcome"), QStringLiteral("model_unavailable")},
                            {QStringLiteral("ms"), qint64(0)},
                            {QStringLiteral("evidence_used"), qint64(0)},
                            {QStringLiteral("facts_used"), qint64(0)},
                            {QStringLiteral("generation_mode"), generationMode()}});
        return;
    }

    const QString adapter = context.source.adapterID;
    qCInfo(lcReplyModel, "generation-start:%s", qUtf8Printable(adapter));
    writeStage(QStringLiteral("generation-start:") + adapter);
    startGeneration(TaskKind::initial, context, requestID, std::nullopt, std::nullopt);
}

void ReplyCoordinator::revise(const ReplyContext &context, const QString &instruction)
{
    steer(context, instruction, TaskKind::revision);
}

void ReplyCoordinator::supplyIntent(const ReplyContext &context, const QString &instruction)
{
    steer(context, instruction, TaskKind::intent);
}

void ReplyCoordinator::steer(const ReplyContext &context, const QString &instruction, TaskKind kind)
{
    const QString trimmed = Support::Text::trimmedWhitespaceAndNewlines(instruction);
    if (trimmed.isEmpty())
        return;
    QUuid requestID;
    std::optional<QString> revising;
    if (kind == TaskKind::revision) {
        const auto begun = mutate([&](ReplySessionMachine &m) { return m.beginRevision(context.owner); });
        if (!begun)
            return;
        requestID = begun->first;
        revising = begun->second.text;
    } else {
        const auto begun = mutate([&](ReplySessionMachine &m) { return m.beginIntent(context.owner); });
        if (!begun)
            return;
        requestID = *begun;
    }
    report();
    cancelGeneration();
    startGeneration(kind, context, requestID, revising, trimmed);
}

void ReplyCoordinator::startGeneration(TaskKind kind, ReplyContext context, QUuid requestID,
                                       std::optional<QString> revising, std::optional<QString> instruction)
{
    m_generation = Support::CancelToken();
    runGeneration(kind, std::move(context), requestID, std::move(revising), std::move(instruction),
                  m_env.monotonicMS(), *m_generation);
}

QCoro::Task<void> ReplyCoordinator::runGeneration(TaskKind kind, ReplyContext context, QUuid requestID,
                                                  std::optional<QString> revising, std::optional<QString> instruction,
                                                  qint64 startedAt, Support::CancelToken cancel)
{
    QPointer<ReplyCoordinator> self(this);
    std::shared_ptr<ReplyGenerating> generator = m_generator;
    const ReplyGenerationResult result =
        co_await generator->generate(context, std::move(revising), std::move(instruction), cancel);
    if (cancel.isCancelled() || !self)
        co_return;

    const int index = int(kind);
    const TaskTexts texts = textsFor(index);
    const QString adapter = context.source.adapterID;
    const qint64 ms = std::max<qint64>(0, m_env.monotonicMS() - startedAt);

    if (const auto *error = std::get_if<ReplyGenerationError>(&result)) {
        if (kind == TaskKind::initial) {
            qCWarning(lcReplyModel, "generation-failed:%s", qUtf8Printable(adapter));
            writeStage(QStringLiteral("generation-failed:") + adapter);
        }
        mutate([&](ReplySessionMachine &m) { m.fail(context.owner); });
        report();
        Analytics::capture(QStringLiteral("reply_prepared"),
                           {{QStringLiteral("adapter"), adapter},
                            {QStringLiteral("outcome"), QString::fromLatin1(texts.failureOutcome)},
                            {QStringLiteral("ms"), ms},
                            {QStringLiteral("evidence_used"), qint64(0)},
                            {QStringLiteral("facts_used"), qint64(0)},
                            {QStringLiteral("generation_mode"), generationMode()}});
        Analytics::failure(QString::fromLatin1(texts.failureKind), error->kind);
        co_return;
    }

    const ReplyGenerationOutcome &outcome = std::get<ReplyGenerationOutcome>(result);
    if (kind == TaskKind::initial) {
        qCInfo(lcReplyModel, "generation-finished:%s", qUtf8Printable(adapter));
        writeStage(QStringLiteral("generation-finished:") + adapter);
    }
    const bool applied = mutate([&](ReplySessionMachine &m) {
        return m.receive(outcome, requestID, context.owner, suggestionKind(index));
    });
    if (!applied)
        co_return;
    report();
    recordOutcome(outcome, context, ms, QString::fromLatin1(texts.label));
}

void ReplyCoordinator::recordOutcome(const ReplyGenerationOutcome &outcome, const ReplyContext &context, qint64 ms,
                                     const QString &label)
{
    const QString adapter = context.source.adapterID;
    if (const auto reason = outcome.abstention()) {
        const QString name = rawValue(*reason);
        qCInfo(lcReplyModel, "outcome:abstained-%s", qUtf8Printable(name));
        writeStage(QStringLiteral("outcome:abstained-") + name);
        Analytics::capture(QStringLiteral("reply_prepared"),
                           {{QStringLiteral("adapter"), adapter},
                            {QStringLiteral("outcome"), QStringLiteral("abstained_") + name},
                            {QStringLiteral("ms"), ms},
                            {QStringLiteral("evidence_used"), qint64(0)},
                            {QStringLiteral("facts_used"), qint64(0)},
                            {QStringLiteral("generation_mode"), generationMode()}});
        return;
    }
    const auto *suggestion = outcome.asSuggestion();
    qCInfo(lcReplyModel, "outcome:%s", qUtf8Printable(label));
    writeStage(QStringLiteral("outcome:") + label);
    Analytics::capture(QStringLiteral("reply_prepared"),
                       {{QStringLiteral("adapter"), adapter},
                        {QStringLiteral("outcome"), label},
                        {QStringLiteral("ms"), ms},
                        {QStringLiteral("evidence_used"), qint64(suggestion->usedEvidenceIDs.size())},
                        {QStringLiteral("facts_used"), qint64(suggestion->usedFactIDs.size())},
                        {QStringLiteral("generation_mode"), generationMode()}});
    if (suggestion->usedEvidenceIDs.isEmpty())
        return;
    const Support::Calendar calendar = m_env.calendar();
    const Support::DateParts today = calendar.parts(m_env.now());
    qint64 priorDateCount = 0;
    for (const ReplyEvidence &item : context.evidence) {
        if (!suggestion->usedEvidenceIDs.contains(item.id))
            continue;
        const Support::DateParts day = calendar.parts(item.observedAt);
        if (day.year != today.year || day.month != today.month || day.day != today.day)
            ++priorDateCount;
    }
    Analytics::replyEvidenceUsed(adapter, suggestion->usedEvidenceIDs.size(), priorDateCount);
}

std::optional<ReplySuggestion> ReplyCoordinator::beginInsertion(const ReplyOwner &owner)
{
    auto suggestion = mutate([&](ReplySessionMachine &m) { return m.beginInsertion(owner); });
    if (suggestion)
        report();
    return suggestion;
}

void ReplyCoordinator::markInserted(const ReplySuggestion &suggestion, const QString &adapter)
{
    if (!mutate([&](ReplySessionMachine &m) { return m.markInserted(suggestion.id); }))
        return;
    report();

    Support::UserDefaults &defaults = *m_env.defaults;
    const bool first = !defaults.object(firstContextualInsertKey).isValid();
    Analytics::Properties properties{
        {QStringLiteral("adapter"), adapter},
        {QStringLiteral("revised"), suggestion.kind != ReplySuggestionKind::initial},
        {QStringLiteral("guidance_kind"), rawValue(suggestion.kind)},
        {QStringLiteral("revision_count"), qint64(suggestion.revisionCount)},
        {QStringLiteral("character_count"), characterCount(suggestion.text)},
        {QStringLiteral("evidence_used"), qint64(suggestion.evidenceIDs.size())},
        {QStringLiteral("facts_used"), qint64(suggestion.factIDs.size())},
        {QStringLiteral("generation_mode"), generationMode()},
        {QStringLiteral("first_contextual_insert"), first},
    };
    const double nowSeconds = double(m_env.now().toMSecsSinceEpoch()) / 1000.0;
    if (first) {
        const double firstLaunch = defaults.doubleValue(Analytics::firstLaunchKey).value_or(0);
        properties[QStringLiteral("time_to_first_use_ms")] = std::max<qint64>(0, qint64((nowSeconds - firstLaunch) * 1000));
    }
    Analytics::capture(QStringLiteral("reply_inserted"), properties);
    if (first)
        defaults.setValue(firstContextualInsertKey, nowSeconds);
}

void ReplyCoordinator::markInsertionFailed(const ReplySuggestion &suggestion, const QString &adapter, bool unverified)
{
    const bool applied = mutate([&](ReplySessionMachine &m) {
        return unverified ? m.markInsertionUnverified(suggestion.id) : m.markInsertionFailed(suggestion.id);
    });
    if (!applied)
        return;
    report();
    Analytics::capture(QStringLiteral("reply_insertion_failed"),
                       {{QStringLiteral("adapter"), adapter}, {QStringLiteral("unverified"), unverified}});
}

} // namespace Reply
