#include "Sources/Reply/ReplySurfaceObserver.h"

#include "APPKit/Support/UserDefaults.h"
#include "Platform/Accessibility.h"
#include "Platform/Workspace.h"
#include "Sources/Reply/GmailHistoryService.h"
#include "Sources/Reply/ReplyCalendarGrounder.h"
#include "Sources/Reply/ReplyConversationIdentityStore.h"
#include "Sources/Reply/ReplyCoordinator.h"
#include "Sources/Reply/ReplyEvidenceProvider.h"
#include "Sources/Reply/ReplyFeatureGate.h"
#include "Sources/Reply/ReplyOpaqueID.h"
#include "Sources/Services/Analytics.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

namespace Reply {

namespace {

Q_LOGGING_CATEGORY(lcReplySurface, "com.larkspur.vellum.mac.reply-surface")

const QChar recordSeparator(0x001E);

bool gateIsOn(const ReplyFeatureGate &features, ReplyFeatureGate::Gate gate)
{
    const auto &values = features.values();
    const auto it = values.find(gate);
    return it != values.end() && it->second;
}

} // namespace

ReplySurfaceObserver::ReplySurfaceObserver(ReplyFeatureGate &features, ReplyCoordinator &coordinator,
                                           CalendarService &calendar, GoogleCalendarService &googleCalendar,
                                           GmailHistoryService &gmailHistory, Board::NotesStore &notes,
                                           ReplyConversationIdentityStore &conversationIdentities,
                                           std::function<bool()> isReplyEnabled,
                                           std::function<bool()> isGmailHistoryEnabled,
                                           QList<ReplySurfaceDefinition> surfaces, Environment environment,
                                           QObject *parent)
    : QObject(parent), m_features(features), m_coordinator(coordinator), m_calendar(calendar),
      m_googleCalendar(googleCalendar), m_gmailHistory(gmailHistory), m_notes(notes),
      m_conversationIdentities(conversationIdentities), m_isReplyEnabled(std::move(isReplyEnabled)),
      m_isGmailHistoryEnabled(std::move(isGmailHistoryEnabled)), m_surfaces(std::move(surfaces)),
      m_env(std::move(environment))
{
    if (!m_env.scheduler)
        m_env.scheduler = &Support::Scheduler::system();
    if (!m_env.now)
        m_env.now = Support::systemNow();
    if (!m_env.workspace)
        m_env.workspace = &Platform::Workspace::shared();
    if (!m_env.isTrusted)
        m_env.isTrusted = [] {
            const std::shared_ptr<Platform::Accessibility> accessibility = Platform::Accessibility::shared();
            return accessibility && accessibility->isTrusted();
        };
    if (!m_env.defaults)
        m_env.defaults = &Support::UserDefaults::standard();
}

ReplySurfaceObserver::~ReplySurfaceObserver()
{
    cancelInteractionRefresh();
    if (m_captureTask)
        m_captureTask->cancel();
}

QString ReplySurfaceObserver::fingerprint(const ReplyContext &context)
{
    QStringList turns;
    turns.reserve(context.turns.size());
    for (const ReplyTurn &turn : context.turns)
        turns.append(rawValue(turn.speaker) + QLatin1Char(':') + turn.text);
    QStringList facts;
    facts.reserve(context.facts.size());
    for (const ReplyFact &fact : context.facts) {
        if (fact.kind == ReplyFactKind::availability && !fact.availabilityWindow)
            facts.append(fact.statement);
        else
            facts.append(fact.id + QLatin1Char(':') + fact.statement);
    }
    QStringList evidence;
    evidence.reserve(context.evidence.size());
    for (const ReplyEvidence &item : context.evidence)
        evidence.append(item.id + QLatin1Char(':') + item.summary);
    return ReplyOpaqueID::make(QStringList{context.owner.conversationID, turns.join(recordSeparator),
                                           facts.join(recordSeparator), evidence.join(recordSeparator)});
}

void ReplySurfaceObserver::start()
{
    if (m_timer)
        return;
    if (!m_watchingActivation) {
        m_watchingActivation = true;
        connect(m_env.workspace, &Platform::Workspace::frontmostApplicationChanged, this,
                &ReplySurfaceObserver::sample);
    }
    QPointer<ReplySurfaceObserver> self(this);
    const auto tick = [self] {
        if (self)
            self->sample();
    };
    m_timer = std::make_unique<Support::RepeatingTimer>(*m_env.scheduler, sampleInterval, tick);
    m_timer->start();
    sample();
}

void ReplySurfaceObserver::cancelInteractionRefresh()
{
    for (const Support::Scheduler::TaskID id : std::as_const(m_interactionRefresh))
        m_env.scheduler->cancel(id);
    m_interactionRefresh.clear();
}

void ReplySurfaceObserver::refreshAfterInteraction()
{
    if (!m_env.watchesInteractions)
        return;
    cancelInteractionRefresh();
    QPointer<ReplySurfaceObserver> self(this);
    Support::Scheduler *scheduler = m_env.scheduler;
    const auto second = [self] {
        if (!self)
            return;
        self->m_interactionRefresh.clear();
        self->sample();
    };
    const auto first = [self, scheduler, second] {
        if (!self)
            return;
        self->m_interactionRefresh.clear();
        self->m_interactionRefresh.append(scheduler->schedule(secondRefreshDelay, second));
        self->sample();
    };
    m_interactionRefresh.append(scheduler->schedule(firstRefreshDelay, first));
}

void ReplySurfaceObserver::sample()
{
    if (m_captureInFlight)
        return;
    if (!m_isReplyEnabled() || !gateIsOn(m_features, ReplyFeatureGate::Gate::replyLayer)) {
        diagnose(QStringLiteral("reply-disabled"));
        clearPrepared(ReplySuggestionEndReason::featureUnavailable);
        return;
    }
    const std::optional<Platform::RunningApplication> frontmost = m_env.workspace->frontmostApplication();
    if (!m_env.isTrusted() || !frontmost || frontmost->identity.isEmpty()) {
        diagnose(QStringLiteral("blocked-preconditions"));
        clearPrepared(ReplySuggestionEndReason::surfaceUnavailable);
        return;
    }
    const QString bundleID = frontmost->identity;
    CaptureRequest request;
    for (const ReplySurfaceDefinition &surface : std::as_const(m_surfaces)) {
        if (!surface.applicationIDs.contains(bundleID))
            continue;
        if (!surface.isUserEnabled || !surface.isUserEnabled())
            continue;
        if (!gateIsOn(m_features, surface.gate))
            continue;
        request.candidates.append(surface);
    }
    if (request.candidates.isEmpty()) {
        diagnose(QStringLiteral("no-candidate:") + bundleID);
        clearPrepared(ReplySuggestionEndReason::surfaceLeft);
        return;
    }
    m_captureInFlight = true;
    request.processID = frontmost->pid;
    request.appName = frontmost->name.isEmpty() ? QStringLiteral("Messages") : frontmost->name;
    request.bundleID = bundleID;
    // A newer task replaces the older one without cancelling its captures; the
    // older one still ends, touching nothing, once its grounding returns.
    Support::CancelToken cancel;
    m_captureTask = cancel;
    runCapture(std::move(request), cancel, ++m_captureGeneration);
}

QCoro::Task<void> ReplySurfaceObserver::runCapture(CaptureRequest request, Support::CancelToken cancel,
                                                   quint64 generation)
{
    QPointer<ReplySurfaceObserver> self(this);

    QHash<QString, ReplySurfaceSnapshot> snapshots;
    QSet<QString> attempted;
    std::optional<ReplySurfaceDefinition> foundSurface;
    std::optional<ReplySurfaceSnapshot> foundSnapshot;
    std::optional<ReplyContext> foundContext;
    std::optional<QString> failure;

    for (const ReplySurfaceDefinition &candidate : std::as_const(request.candidates)) {
        std::optional<ReplySurfaceSnapshot> snapshot;
        if (const auto it = snapshots.constFind(candidate.captureKey); it != snapshots.constEnd()) {
            snapshot = *it;
        } else if (!attempted.contains(candidate.captureKey)) {
            attempted.insert(candidate.captureKey);
            const ReplySurfaceDefinition::Capture capture = candidate.capture;
            if (capture) {
                snapshot = co_await capture(qint32(request.processID), request.appName);
                if (!self)
                    co_return;
            }
            if (snapshot)
                snapshots.insert(candidate.captureKey, *snapshot);
        }
        if (snapshot) {
            if (std::optional<ReplyContext> observed = candidate.observe ? candidate.observe(*snapshot)
                                                                         : std::nullopt) {
                foundSurface = candidate;
                foundSnapshot = std::move(snapshot);
                foundContext = std::move(observed);
                break;
            }
        }
        if (!failure)
            failure = (snapshot ? QStringLiteral("observe-failed:") : QStringLiteral("capture-failed:"))
                      + candidate.adapterID;
    }
    if (!self)
        co_return;

    m_captureInFlight = false;
    const std::optional<Platform::RunningApplication> frontmost = m_env.workspace->frontmostApplication();
    if (cancel.isCancelled() || !frontmost || frontmost->pid != request.processID || !foundContext) {
        diagnose(failure.value_or(QStringLiteral("capture-or-observe-failed:") + request.bundleID));
        clearPrepared(ReplySuggestionEndReason::surfaceUnavailable);
        co_return;
    }

    const ReplyContext observed = m_conversationIdentities.resolve(*foundContext);
    if (m_currentContext) {
        if (const auto reason = ReplySuggestionLifecycle::reason(*m_currentContext, observed))
            endReadySuggestion(*reason);
    }
    confirmPendingSend(observed);

    if (!m_coordinator.readiness().isReady()) {
        diagnose(QStringLiteral("model-not-ready"));
        clearPrepared(ReplySuggestionEndReason::modelUnavailable);
        co_return;
    }

    const std::optional<ReplyContext> eligible = foundSurface->eligible ? foundSurface->eligible(*foundSnapshot)
                                                                        : std::nullopt;
    if (!eligible) {
        diagnose(QStringLiteral("ineligible:") + foundSurface->adapterID);
        clearPrepared(ReplySuggestionEndReason::surfaceUnavailable);
        co_return;
    }

    const ReplyContext resolved = m_conversationIdentities.resolve(*eligible);
    if (m_isGmailHistoryEnabled())
        m_gmailHistory.prefetch(resolved);
    ReplyContext grounded =
        co_await ReplyCalendarGrounder::enrich(resolved, m_calendar, m_googleCalendar, m_env.now());
    // Replies turned off, typing or a forget cancelled this task while it
    // waited, or a newer pass replaced it: what it holds is no longer wanted.
    if (!self || cancel.isCancelled() || generation != m_captureGeneration)
        co_return;

    ReplyContext prepared = m_isGmailHistoryEnabled() ? m_gmailHistory.enrichCached(grounded) : std::move(grounded);
    const ReplyContext withCards = ReplyEvidenceProvider::enrich(prepared, m_notes);
    prepared.evidence = withCards.evidence;

    const QString print = fingerprint(prepared);
    m_currentContext = prepared;
    m_currentFingerprint = print;

    if (const std::optional<QString> trigger =
            ReplyRejectionSuppression::triggerFingerprint(prepared.owner, prepared.turns)) {
        if (m_rejectionSuppression.shouldSuppress(prepared.owner, *trigger)) {
            m_insertionLease.reset();
            m_coordinator.observe(prepared);
            diagnose(QStringLiteral("suppressed-after-insert:") + foundSurface->adapterID);
            co_return;
        }
    }

    std::optional<ReplyInsertionLease> lease =
        foundSurface->insertionLease ? foundSurface->insertionLease(qint32(request.processID), *eligible, prepared.owner)
                                     : std::nullopt;
    if (!lease) {
        diagnose(QStringLiteral("lease-failed:") + foundSurface->adapterID);
        clearPrepared(ReplySuggestionEndReason::surfaceUnavailable);
        co_return;
    }
    m_insertionLease = std::move(lease);
    if (onTargetProcessChange)
        onTargetProcessChange(request.processID);
    m_coordinator.observe(prepared);

    if (m_lastPreparedFingerprint && *m_lastPreparedFingerprint == print)
        co_return;

    endReadySuggestion(ReplySuggestionEndReason::contextChanged);
    m_lastPreparedFingerprint = print;
    diagnose(QStringLiteral("preparing:") + foundSurface->adapterID);
    m_coordinator.prepare(prepared);
}

void ReplySurfaceObserver::clearPrepared(ReplySuggestionEndReason reason)
{
    endReadySuggestion(reason);
    if (m_captureTask) {
        m_captureTask->cancel();
        m_captureTask.reset();
    }
    m_captureInFlight = false;
    m_currentContext.reset();
    m_currentFingerprint.reset();
    m_insertionLease.reset();
    if (onTargetProcessChange)
        onTargetProcessChange(std::nullopt);
    m_lastPreparedFingerprint.reset();
    m_coordinator.invalidate(std::nullopt);
}

void ReplySurfaceObserver::diagnose(const QString &stage)
{
    if (m_lastDiagnostic == stage)
        return;
    m_lastDiagnostic = stage;
    m_env.defaults->setValue(stageKey, stage);
    qCInfo(lcReplySurface, "%s", qUtf8Printable(stage));
}

void ReplySurfaceObserver::endReadySuggestion(ReplySuggestionEndReason reason)
{
    const auto *ready = std::get_if<ReplySessionMachine::Ready>(&m_coordinator.machine().phase());
    if (!ready)
        return;
    const ReplySuggestion &suggestion = ready->suggestion;
    if (m_lastEndedSuggestionID == suggestion.id)
        return;
    if (!m_currentContext || !(suggestion.owner == m_currentContext->owner))
        return;
    m_lastEndedSuggestionID = suggestion.id;

    const qint64 visible = std::max<qint64>(0, suggestion.generatedAt.msecsTo(m_env.now()));
    const bool cloud = m_env.defaults->boolValue(QStringLiteral("cloudRepliesEnabled"));
    Analytics::capture(QStringLiteral("reply_suggestion_ended"),
                       {{QStringLiteral("adapter"), m_currentContext->source.adapterID},
                        {QStringLiteral("reason"), analyticsReason(reason)},
                        {QStringLiteral("disposition"), disposition(reason)},
                        {QStringLiteral("visible_ms"), visible},
                        {QStringLiteral("revised"), suggestion.kind != ReplySuggestionKind::initial},
                        {QStringLiteral("guidance_kind"), rawValue(suggestion.kind)},
                        {QStringLiteral("revision_count"), suggestion.revisionCount},
                        {QStringLiteral("evidence_used"), qint64(suggestion.evidenceIDs.size())},
                        {QStringLiteral("facts_used"), qint64(suggestion.factIDs.size())},
                        {QStringLiteral("generation_mode"), cloud ? QStringLiteral("cloud") : QStringLiteral("local")}});
}

void ReplySurfaceObserver::userStartedTyping()
{
    if (!m_env.watchesInteractions || !m_currentContext)
        return;
    const auto &phase = m_coordinator.machine().phase();
    if (std::holds_alternative<ReplySessionMachine::Preparing>(phase)
        || std::holds_alternative<ReplySessionMachine::Revising>(phase))
        Analytics::capture(QStringLiteral("reply_preparation_cancelled"),
                           {{QStringLiteral("adapter"), m_currentContext->source.adapterID},
                            {QStringLiteral("reason"), QStringLiteral("typing")}});
    clearPrepared(ReplySuggestionEndReason::userComposed);
}

void ReplySurfaceObserver::trackInserted(const ReplySuggestion &suggestion, const ReplyContext &context)
{
    const auto surface = std::find_if(m_surfaces.cbegin(), m_surfaces.cend(), [&](const ReplySurfaceDefinition &s) {
        return s.adapterID == context.source.adapterID;
    });
    if (surface == m_surfaces.cend())
        return;
    m_pendingAcceptance = PendingAcceptance{suggestion, context, context.turns, m_env.now(), surface->confirmedOutgoing};
    if (const auto trigger = ReplyRejectionSuppression::triggerFingerprint(context.owner, context.turns))
        m_rejectionSuppression.fingerprintByOwner.insert(context.owner, *trigger);
}

void ReplySurfaceObserver::confirmPendingSend(const ReplyContext &observed)
{
    if (!m_pendingAcceptance)
        return;
    const qint64 elapsedMS = m_pendingAcceptance->insertedAt.msecsTo(m_env.now());
    if (elapsedMS > confirmationWindowSeconds * 1000) {
        m_pendingAcceptance.reset();
        return;
    }
    const PendingAcceptance &pending = *m_pendingAcceptance;
    if (!(observed.owner == pending.context.owner))
        return;
    if (observed.composerDraft && !observed.composerDraft->isEmpty())
        return;
    if (observed.source.adapterID != pending.context.source.adapterID)
        return;
    if (!pending.confirmedOutgoing)
        return;
    const std::optional<QString> sent = pending.confirmedOutgoing(pending.baseline, observed.turns);
    if (!sent)
        return;
    const PendingAcceptance confirmed = std::move(*m_pendingAcceptance);
    m_pendingAcceptance.reset();
    if (onConfirmedSend)
        onConfirmedSend(confirmed.suggestion, confirmed.context, *sent);
}

void ReplySurfaceObserver::forgetIdentities()
{
    m_pendingAcceptance.reset();
    m_conversationIdentities.reset();
    m_rejectionSuppression.fingerprintByOwner.clear();
    clearPrepared(ReplySuggestionEndReason::featureUnavailable);
}

} // namespace Reply
