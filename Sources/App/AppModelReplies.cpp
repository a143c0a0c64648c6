// The reply road: the watcher of reply surfaces, the display that follows the
// reply session, captures that steer the reply on screen, Tab that inserts
// it, and what a confirmed send leaves behind (a meeting, a card).

#include "Sources/App/AppModel.h"

#include "APPKit/Guards/CommitmentGate.h"
#include "APPKit/Reply/ReplyEditClassifier.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/Capabilities.h"
#include "Platform/KeyEvents.h"
#include "APPKit/Support/Text.h"
#include "Sources/App/AppModelHelpers.h"
#include "Sources/Services/Analytics.h"
#include "Sources/Services/CardSourceTextStore.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReplyInsertion, "com.larkspur.vellum.mac.reply-insertion")

using Reply::ReplySessionMachine;

namespace {

QString abstentionText(Reply::ReplyAbstention reason, const QString &holdKeyLegend)
{
    using R = Reply::ReplyAbstention;
    switch (reason) {
    case R::unsupportedSurface: return QStringLiteral("This conversation isn't supported yet");
    case R::incompleteContext: return QStringLiteral("Not enough verified context to answer safely");
    case R::userIntentRequired: return QStringLiteral("Needs your call — hold %1 and say what you want").arg(holdKeyLegend);
    case R::noReplyNeeded: return QStringLiteral("No reply needed");
    case R::calendarUnavailable: return QStringLiteral("Calendar couldn't verify a safe time");
    case R::modelUnavailable: return QStringLiteral("Reply model isn't available right now");
    case R::unsafe: return QStringLiteral("Crayoned held this reply for review");
    }
    return {};
}

std::optional<QString> guidanceLabel(Reply::ReplySuggestionKind kind)
{
    switch (kind) {
    case Reply::ReplySuggestionKind::initial: return std::nullopt;
    case Reply::ReplySuggestionKind::revision: return QStringLiteral("REVISED");
    case Reply::ReplySuggestionKind::intent: return QStringLiteral("GUIDED");
    }
    return std::nullopt;
}

bool replyOnScreen(const HUDState &state)
{
    return state.is<HUDState::ReplyPreparing>() || state.is<HUDState::ReplyListening>() || state.is<HUDState::Reply>()
        || state.is<HUDState::ReplyInserting>();
}

bool replyLayerOn(const Reply::ReplyFeatureGate &gate)
{
    const auto &values = gate.values();
    const auto it = values.find(Reply::ReplyFeatureGate::Gate::replyLayer);
    return it != values.end() && it->second;
}

} // namespace

// ---- the watcher ----

Reply::ReplySurfaceObserving *AppModel::replySurfaces()
{
    if (m_replySurfacesBuilt)
        return m_replySurfaces.get();
    m_replySurfacesBuilt = true;
    if (!m_env.makeReplySurfaces)
        return nullptr;
    AppSettings *appSettings = &settings;
    ReplySurfaceServices services;
    services.features = &replyFeatures;
    services.coordinator = &replies;
    services.calendar = &calendar;
    services.googleCalendar = &googleCalendar;
    services.gmailHistory = &gmailHistory;
    services.notes = &notes;
    // Reads its file now; a file that can't be read gives a fresh store.
    services.conversationIdentities = std::make_shared<Reply::ReplyConversationIdentityStore>();
    services.isReplyEnabled = [appSettings] { return appSettings->contextualRepliesEnabled(); };
    services.isGmailHistoryEnabled = [appSettings] { return appSettings->gmailHistoryEnabled(); };
    services.surfaces = Reply::ReplySurfaceDefinition::standardTable(
        {[appSettings] { return appSettings->replyMessagesEnabled(); },
         [appSettings] { return appSettings->replyGmailEnabled(); },
         [appSettings] { return appSettings->replyLinkedInEnabled(); }},
        [] { return Platform::Capabilities::shared().has(Platform::Capability::nativeMessagesReplies); });
    m_replySurfaces = m_env.makeReplySurfaces(services);
    return m_replySurfaces.get();
}

bool AppModel::targetIsCurrent(const Inserter::Target &target)
{
    return m_env.targetIsCurrent ? m_env.targetIsCurrent(target) : target.isCurrent(inserterEnvironment());
}

// ---- the display ----

void AppModel::projectReplyPhase(const ReplySessionMachine::Phase &phase)
{
    if (m_captureActive || m_finalising)
        return;
    Reply::ReplySurfaceObserving *observer = m_replySurfaces.get();
    const std::optional<Reply::ReplyContext> context = observer ? observer->currentContext() : std::nullopt;
    const Reply::ReplySource *source = context ? &context->source : nullptr;

    if (std::holds_alternative<ReplySessionMachine::Observing>(phase)
        || std::holds_alternative<ReplySessionMachine::Idle>(phase)) {
        if (replyOnScreen(m_hudState)) {
            cancelHideWork();
            setHudState(HUDState::hidden());
            hideHud();
        }
    } else if (std::holds_alternative<ReplySessionMachine::Preparing>(phase)
               || std::holds_alternative<ReplySessionMachine::Revising>(phase)) {
        if (source) {
            cancelHideWork();
            setHudState(HUDState::replyPreparing(source->appName, source->bundleID));
            showHud();
        }
    } else if (const auto *ready = std::get_if<ReplySessionMachine::Ready>(&phase)) {
        if (!source || source->bundleID != ready->suggestion.owner.applicationID)
            return;
        cancelHideWork();
        onboarding.replyPrepared();
        setHudState(HUDState::reply(source->appName, source->bundleID, ready->suggestion.text,
                                    guidanceLabel(ready->suggestion.kind),
                                    AppModelHelpers::replyGroundingLabels(ready->suggestion, *context)));
        showHud();
    } else if (std::holds_alternative<ReplySessionMachine::Inserting>(phase)) {
        if (source) {
            cancelHideWork();
            setHudState(HUDState::replyInserting(source->appName));
            showHud();
        }
    } else if (const auto *abstained = std::get_if<ReplySessionMachine::Abstained>(&phase)) {
        if (!replyOnScreen(m_hudState))
            return;
        cancelHideWork();
        setHudState(HUDState::trouble(abstentionText(abstained->reason, Platform::holdKeyLegend())));
        showHud();
        scheduleHide(3.4);
    } else if (std::holds_alternative<ReplySessionMachine::Failed>(phase)) {
        if (!replyOnScreen(m_hudState))
            return;
        cancelHideWork();
        setHudState(HUDState::trouble(QStringLiteral("Couldn't prepare this reply")));
        showHud();
        scheduleHide(3.4);
    }
}

// ---- steering ----

std::optional<AppModel::ReplyRevisionCapture> AppModel::revisionForCapture()
{
    if (m_pendingConversation || !replyLayerOn(replyFeatures))
        return std::nullopt;
    Reply::ReplySurfaceObserving *observer = m_replySurfaces.get();
    if (!observer)
        return std::nullopt;
    const auto context = observer->currentContext();
    const auto lease = observer->insertionLease();
    if (!context || !lease || lease->adapterID != context->source.adapterID || !(lease->owner == context->owner)
        || !targetIsCurrent(lease->target))
        return std::nullopt;
    const auto &machine = replies.machine();
    const auto kind = machine.steeringKind(context->owner);
    if (kind == Reply::ReplySuggestionKind::revision) {
        const auto suggestion = machine.suggestion();
        if (!suggestion)
            return std::nullopt;
        return ReplyRevisionCapture{*context, lease->adapterID, lease->target, suggestion->id};
    }
    if (kind == Reply::ReplySuggestionKind::intent)
        return ReplyRevisionCapture{*context, lease->adapterID, lease->target, std::nullopt};
    return std::nullopt;
}

void AppModel::steer(const ReplyRevisionCapture &revision, const QString &instruction)
{
    const auto notRevised = [this](const QString &text) {
        setHudState(HUDState::trouble(text));
        showHud();
        scheduleReplyProjection(3.5);
    };
    const QString changed = QStringLiteral("Conversation changed — reply was not revised");
    Reply::ReplySurfaceObserving *observer = m_replySurfaces.get();
    const auto context = observer ? observer->currentContext() : std::nullopt;
    if (!context || !(context->owner == revision.context.owner) || !targetIsCurrent(revision.target)) {
        notRevised(changed);
        return;
    }
    const auto &machine = replies.machine();
    const auto suggestion = machine.suggestion();
    if (!revision.suggestionID) {
        const auto *abstained = std::get_if<ReplySessionMachine::Abstained>(&machine.phase());
        if (!abstained || !(abstained->owner == revision.context.owner)
            || abstained->reason != Reply::ReplyAbstention::userIntentRequired) {
            notRevised(QStringLiteral("Conversation changed — intent was not applied"));
            return;
        }
    } else if (!suggestion || suggestion->id != *revision.suggestionID) {
        notRevised(changed);
        return;
    }
    Analytics::capture(QStringLiteral("reply_revision_requested"),
                       {{QStringLiteral("adapter"), revision.context.source.adapterID},
                        {QStringLiteral("instruction_character_count"), qint64(Support::Text::graphemeCount(instruction))},
                        {QStringLiteral("latched"), m_latched},
                        {QStringLiteral("revision_count"), qint64(suggestion ? suggestion->revisionCount + 1 : 1)},
                        {QStringLiteral("kind"), revision.suggestionID ? QStringLiteral("revision") : QStringLiteral("intent")}});
    if (revision.suggestionID)
        replies.revise(revision.context, instruction);
    else
        replies.supplyIntent(revision.context, instruction);
}

// ---- Tab ----

bool AppModel::acceptPreparedReply()
{
    if (!settings.contextualRepliesEnabled()) {
        qCInfo(lcReplyInsertion, "tab-rejected:setting-off");
        return false;
    }
    if (!replyLayerOn(replyFeatures)) {
        qCInfo(lcReplyInsertion, "tab-rejected:feature-off");
        return false;
    }
    Reply::ReplySurfaceObserving *observer = m_replySurfaces.get();
    const auto context = observer ? observer->currentContext() : std::nullopt;
    if (!context) {
        qCInfo(lcReplyInsertion, "tab-rejected:no-context");
        return false;
    }
    const auto suggestion = replies.machine().suggestion();
    if (!suggestion) {
        qCInfo(lcReplyInsertion, "tab-rejected:no-suggestion");
        return false;
    }
    const QString adapter = context->source.adapterID;
    const auto result = [&adapter](const char *outcome) {
        Analytics::capture(QStringLiteral("reply_tab_result"),
                           {{QStringLiteral("adapter"), adapter}, {QStringLiteral("outcome"), QString::fromLatin1(outcome)}});
    };
    Analytics::capture(QStringLiteral("reply_tab_attempted"), {{QStringLiteral("adapter"), adapter}});
    if (!(suggestion->owner == context->owner)) {
        qCInfo(lcReplyInsertion, "tab-rejected:owner-mismatch");
        result("owner_mismatch");
        return false;
    }

    const auto lease = observer->insertionLease();
    const bool usable = lease && lease->adapterID == adapter && lease->owner == context->owner;
    if (usable
        && (targetIsCurrent(lease->target)
            || (m_env.restoreFocus ? m_env.restoreFocus(lease->target) : lease->target.restoreFocus(inserterEnvironment())))) {
        const auto inserting = replies.beginInsertion(context->owner);
        if (!inserting)
            return false;
        qCInfo(lcReplyInsertion, "tab-consumed:inserting");
        cancelHideWork();
        QPointer<AppModel> self(this);
        // The paste waits for its turn in the one lane, behind a dictation's.
        auto paste = insertionQueue->enqueue<Inserter::Outcome>(
            [self, lane = insertionQueue, text = inserting->text, target = lease->target] {
                return pasteReply(self, lane, text, target, Inserter::Timing{140, 420, 10});
            });
        runReplyInsertion(self, std::move(paste), *inserting, *context);
        return true;
    }

    const QString front = m_env.frontmostApplicationID ? m_env.frontmostApplicationID() : QString();
    if (!front.isEmpty() && front == context->owner.applicationID) {
        qCInfo(lcReplyInsertion, "tab-consumed:composer-not-current");
        result("composer_not_current");
        setHudState(HUDState::trouble(QStringLiteral("Click the reply box, then press Tab")));
        showHud();
        scheduleReplyProjection(2.8);
        return true;
    }
    qCInfo(lcReplyInsertion, "tab-rejected:wrong-frontmost-app");
    result("wrong_app");
    return false;
}

QCoro::Task<Inserter::Outcome> AppModel::pasteReply(QPointer<AppModel> self, std::shared_ptr<InsertionQueue> queue,
                                                    QString text, Inserter::Target target, Inserter::Timing timing)
{
    if (!self)
        co_return Inserter::Outcome::notInserted;
    if (!self->m_env.insert)
        co_return co_await queue->insertReply(text, target, timing, self->inserterEnvironment());
    // Focus is taken back in this turn, as the live lane does.
    if (!self->targetIsCurrent(target) && self->m_env.restoreFocus && !self->m_env.restoreFocus(target))
        co_return Inserter::Outcome::notInserted;
    co_return co_await self->m_env.insert(text, target, timing);
}

QCoro::Task<void> AppModel::runReplyInsertion(QPointer<AppModel> self, QCoro::Task<Inserter::Outcome> paste,
                                              Reply::ReplySuggestion suggestion, Reply::ReplyContext context)
{
    const Inserter::Outcome outcome = co_await paste;
    if (!self)
        co_return;
    const QString adapter = context.source.adapterID;
    const auto result = [&adapter](const char *value) {
        Analytics::capture(QStringLiteral("reply_tab_result"),
                           {{QStringLiteral("adapter"), adapter}, {QStringLiteral("outcome"), QString::fromLatin1(value)}});
    };
    switch (outcome) {
    case Inserter::Outcome::inserted:
    case Inserter::Outcome::insertedClipboardKept:
    case Inserter::Outcome::insertedClipboardEmpty:
        result("inserted");
        if (self->m_replySurfaces)
            self->m_replySurfaces->trackInserted(suggestion, context);
        self->replies.markInserted(suggestion, adapter);
        self->onboarding.replyInserted();
        self->setHudState(HUDState::toast(QStringLiteral("Inserted — review before sending")));
        self->showHud();
        self->scheduleHide(2.4);
        break;
    case Inserter::Outcome::insertionUnverified:
        result("unverified");
        self->replies.markInsertionFailed(suggestion, adapter, true);
        self->setHudState(HUDState::trouble(QStringLiteral("Check the draft — insertion could not be verified")));
        self->showHud();
        self->scheduleHide(4);
        break;
    case Inserter::Outcome::notInserted:
        result("not_inserted");
        self->replies.markInsertionFailed(suggestion, adapter, false);
        self->setHudState(HUDState::trouble(QStringLiteral("Couldn’t insert — your reply is still ready")));
        self->showHud();
        self->scheduleHide(4);
        break;
    }
}

// ---- confirmed sends ----

void AppModel::recordConfirmedReply(const Reply::ReplySuggestion &suggestion, const Reply::ReplyContext &context,
                                    const QString &sentText)
{
    if (onboarding.replyProgress() != OnboardingModel::ReplyProgress::confirmed)
        onboarding.setReplyProgress(OnboardingModel::ReplyProgress::confirmed);

    const QDateTime today = m_env.calendar.startOfDay(m_env.now());
    bool crossDay = false;
    for (const auto &evidence : context.evidence) {
        if (suggestion.evidenceIDs.contains(evidence.id) && m_env.calendar.startOfDay(evidence.observedAt) != today) {
            crossDay = true;
            break;
        }
    }
    const QString kind = Reply::rawValue(suggestion.kind);
    Analytics::capture(
        QStringLiteral("reply_send_confirmed"),
        {{QStringLiteral("adapter"), context.source.adapterID},
         {QStringLiteral("revised_before_insert"), suggestion.kind != Reply::ReplySuggestionKind::initial},
         {QStringLiteral("guidance_kind"), kind},
         {QStringLiteral("revision_count"), qint64(suggestion.revisionCount)},
         {QStringLiteral("edit_class"), Reply::ReplyEditClassifier::classify(suggestion.text, sentText)},
         {QStringLiteral("evidence_used"), qint64(suggestion.evidenceIDs.size())},
         {QStringLiteral("facts_used"), qint64(suggestion.factIDs.size())},
         {QStringLiteral("cross_day_evidence"), crossDay},
         {QStringLiteral("generation_mode"),
          Support::UserDefaults::standard().boolValue(QStringLiteral("cloudRepliesEnabled")) ? QStringLiteral("cloud")
                                                                                            : QStringLiteral("local")}});

    if (m_env.planConfirmedEvent) {
        if (const auto plan = m_env.planConfirmedEvent(suggestion, context, sentText)) {
            const auto eventID = calendar.createConfirmedEvent(plan->title, plan->start, plan->end,
                                                               QStringLiteral("Confirmed from a reviewed Crayoned reply."),
                                                               context.source.deepLink);
            if (eventID) {
                setHudState(HUDState::calendarEvent(*eventID, plan->title, plan->detail));
                showHud();
                scheduleHide(6);
            }
        }
    }

    if (settings.detectCommitments() && CommitmentGate::shouldClassify(sentText, false))
        runConfirmedCard(QPointer<AppModel>(this), sentText, context);
}

QCoro::Task<void> AppModel::runConfirmedCard(QPointer<AppModel> self, QString sentText, Reply::ReplyContext context)
{
    using Cards::CardEvent;
    const auto extractor = self->m_env.makeExtractor();
    const auto readiness = co_await extractor->probe();
    if (!self || !readiness.isReady())
        co_return;
    const auto extracted = co_await extractor->extract(sentText, self->m_env.now());
    if (!self)
        co_return;
    const auto *answer = std::get_if<std::optional<Messages::ImportedCommitment>>(&extracted);
    if (!answer || !*answer)
        co_return;
    const Messages::ImportedCommitment &commitment = **answer;
    // NaN fails the comparison: no card.
    if (!commitment.workRelated || !(commitment.confidence >= 0.95) || commitment.promise.isEmpty()
        || !sentText.contains(commitment.promise, Qt::CaseSensitive))
        co_return;

    const QDateTime now = self->m_env.now();
    const QUuid cardID = QUuid::createUuid();
    Cards::CardSource source;
    source.appName = context.source.appName;
    source.bundleID = context.source.bundleID;
    source.providerIconName = context.source.iconName;
    source.conversationID = context.owner.conversationID;
    source.deepLink = context.source.deepLink;
    source.capturedAt = now;
    source.hasText = true;
    CardEvent::Created created;
    created.promise = commitment.promise;
    created.source = source;
    created.detection = CardEvent::Detection{commitment.confidence, QStringLiteral("confirmed-reply@1"), std::nullopt};
    if (!self->notes.addCard(cardID, self->cardEvent(CardEvent::Actor::channel(context.source.adapterID), created)))
        co_return;
    CardSourceTextStore::save(Cards::CardSourceText(cardID, sentText, std::nullopt, now));
    const bool hasNextAction = commitment.nextAction && !commitment.nextAction->isEmpty();
    if (hasNextAction)
        self->notes.append(self->cardEvent(CardEvent::Actor::system(), CardEvent::NextActionSet{commitment.nextAction}),
                           cardID);
    ++self->m_newCardsBadge;
    emit self->newCardsBadgeChanged();
    self->noteFirstCardCreatedIfNeeded();
    Analytics::replyEvidencePromoted(context.source.adapterID, QStringLiteral("commitment"), commitment.confidence);
    Analytics::capture(QStringLiteral("card_created"),
                       {{QStringLiteral("has_source"), true},
                        {QStringLiteral("source_app"), context.source.bundleID},
                        {QStringLiteral("has_deeplink"), true},
                        {QStringLiteral("confidence_bucket"), Analytics::confidenceBucket(commitment.confidence)},
                        {QStringLiteral("has_due"), false},
                        {QStringLiteral("held"), false},
                        {QStringLiteral("has_next_action"), hasNextAction},
                        {QStringLiteral("kind"), QStringLiteral("confirmed_reply")}});
    co_await self->notesSync.syncNow();
}

void AppModel::undoConfirmedCalendarEvent(const QString &eventID)
{
    const auto *shown = m_hudState.as<HUDState::CalendarEvent>();
    if (!shown || shown->id != eventID)
        return;
    if (calendar.removeOwnedEvent(eventID)) {
        setHudState(HUDState::toast(QStringLiteral("Removed from Calendar")));
        showHud();
        scheduleHide(1.8);
    } else {
        setHudState(HUDState::trouble(QStringLiteral("Couldn't undo — check your calendar")));
        showHud();
        scheduleHide(3);
    }
}
