// The capture of one utterance and its routing: the hold key's actions, the
// start and end of the transcriber, and the dictation's note, clean-up and
// insertion.

#include "Sources/App/AppModel.h"

#include "APPKit/Guards/CommitmentGate.h"
#include "APPKit/Guards/CrayonVerb.h"
#include "Sources/Services/Analytics.h"

#include <QElapsedTimer>

namespace {

using TranscriberState = Capture::LiveTranscriber::State;

const QString microphoneDeniedText = QStringLiteral("Crayoned needs microphone access — open Settings");

// The trouble text of a transcriber that can't listen; none while it can.
std::optional<QString> transcriberTrouble(const TranscriberState &state)
{
    switch (state.kind) {
    case TranscriberState::Kind::denied:
        return microphoneDeniedText;
    case TranscriberState::Kind::offline:
        return state.reason;
    case TranscriberState::Kind::idle:
    case TranscriberState::Kind::listening:
        break;
    }
    return std::nullopt;
}

} // namespace

// ---- the hold key ----

void AppModel::handle(Capture::HotKeyProcessor::Action action)
{
    using Action = Capture::HotKeyProcessor::Action;
    switch (action) {
    case Action::beginCapture:
        m_latched = false;
        beginCapture();
        break;
    case Action::latch:
        m_latched = true;
        if (m_hudState.is<HUDState::Listening>()) {
            setHudState(HUDState::listening(true));
        } else if (const auto *listening = m_hudState.as<HUDState::ReplyListening>()) {
            setHudState(HUDState::replyListening(listening->appName, listening->bundleID, true));
        }
        break;
    case Action::endCapture:
        endCapture();
        break;
    case Action::none:
        break;
    }
}

void AppModel::beginCapture()
{
    if (m_finalising)
        return;
    m_replyRevision.reset();

    // Only a question on screen as the capture begins may take its words;
    // an open conversation whose question isn't shown is closed, its words
    // kept on the board.
    m_answering.reset();
    if (m_pendingConversation) {
        const auto *question = m_hudState.as<HUDState::Question>();
        const PendingConversation &open = *m_pendingConversation;
        if (question && open.answered < open.questions.size() && question->text == open.questions[open.answered])
            m_answering = open.id;
        else
            closeConversationKeepingWords();
    }

    if (!m_answering && takeReplyRevision)
        m_replyRevision = takeReplyRevision();

    m_captureActive = true;
    m_utteranceID = QUuid::createUuid();
    m_insertionTarget.reset();
    if (!m_replyRevision)
        m_insertionTarget = m_env.captureTarget ? m_env.captureTarget()
                                                : Inserter::Target::capture(inserterEnvironment());
    cancelHideWork();

    std::optional<SourceCapture::QuickContext> quick;
    if (settings.captureSourceContext() && !m_replyRevision)
        quick = m_env.quickContext ? m_env.quickContext() : SourceCapture::quick();
    m_contextHint = quick ? std::optional<QString>(quick->hintLine()) : std::nullopt;

    // A snapshot a dictation already took is its own; one left here is dropped.
    m_sourceTask.reset();
    if (quick) {
        const bool secureInput = m_tapHealth == Capture::HotkeyTap::Health::secureInput;
        m_sourceTask = m_env.snapshot ? m_env.snapshot(*quick, secureInput)
                                      : SourceCapture::snapshot(*quick, secureInput);
    }

    if (m_replyRevision)
        setHudState(HUDState::replyListening(m_replyRevision->context.source.appName,
                                             m_replyRevision->context.source.bundleID, false));
    else
        setHudState(HUDState::listening(false));
    showHud();
    runBegin(this);
}

QCoro::Task<void> AppModel::runBegin(QPointer<AppModel> self)
{
    if (!self)
        co_return;
    QPointer<Capture::CaptureSession> session(&self->session);
    co_await session->begin();
    if (self)
        self->captureDidSettle();
}

void AppModel::stopTranscriber()
{
    // Cancels the idle expiry and stops the transcriber.
    session.stop();
}

void AppModel::captureDidSettle()
{
    if (!m_captureActive) {
        if (m_hudState.is<HUDState::Hidden>())
            stopTranscriber();
        return;
    }
    const auto trouble = transcriberTrouble(session.transcriber().state());
    if (!trouble)
        return;
    if (m_hudState.is<HUDState::Listening>() || m_hudState.is<HUDState::ReplyListening>()) {
        setHudState(HUDState::trouble(*trouble));
        if (m_replyRevision)
            scheduleReplyProjection(HideDelay::trouble);
        else
            scheduleHide(HideDelay::trouble);
    } else if (m_hudState.is<HUDState::Hidden>()) {
        stopTranscriber();
    }
}

void AppModel::endCapture()
{
    if (!m_captureActive)
        return;
    m_captureActive = false;
    if (session.transcriber().state().kind == TranscriberState::Kind::idle)
        stopTranscriber(); // its start is abandoned
    m_finalising = true;
    if (m_replyRevision)
        setHudState(HUDState::replyPreparing(m_replyRevision->context.source.appName,
                                             m_replyRevision->context.source.bundleID));
    else
        setHudState(HUDState::inserting());
    runEnd(this);
}

QCoro::Task<void> AppModel::runEnd(QPointer<AppModel> self)
{
    if (!self)
        co_return;
    QPointer<Capture::CaptureSession> session(&self->session);
    co_await session->endUtterance();
    if (!self)
        co_return;
    self->m_finalising = false;
    self->finishCapture(self->session.transcriber().transcript());
}

void AppModel::closeConversationKeepingWords()
{
    if (!m_pendingConversation)
        return;
    const QString words = m_pendingConversation->utterance;
    m_pendingConversation.reset();
    notes.add(words);
}

// ---- routing ----

void AppModel::finishCapture(const QString &transcript)
{
    const std::optional<ReplyRevisionCapture> revision = std::exchange(m_replyRevision, std::nullopt);
    const std::optional<QUuid> answering = std::exchange(m_answering, std::nullopt);
    const QString trimmed = transcript.trimmed();

    if (trimmed.isEmpty()) {
        if (const auto trouble = transcriberTrouble(session.transcriber().state())) {
            setHudState(HUDState::trouble(*trouble));
            if (revision)
                scheduleReplyProjection(HideDelay::trouble);
            else
                scheduleHide(HideDelay::trouble);
        } else if (answering && m_pendingConversation && m_pendingConversation->id == *answering) {
            // Nothing was said: the question stays open and on screen.
            setHudState(HUDState::question(m_pendingConversation->questions[m_pendingConversation->answered]));
        } else if (!revision) {
            setHudState(HUDState::hidden());
            hideHud();
        } else if (presentReplyPhase) {
            presentReplyPhase();
        }
        m_sourceTask.reset();
        return;
    }

    if (answering && m_pendingConversation && m_pendingConversation->id == *answering) {
        m_sourceTask.reset();
        const PendingConversation open = *m_pendingConversation; // answering closes it
        answer(open, trimmed);
        return;
    }
    if (!revision) {
        if (const auto command = CrayonVerb::command(trimmed)) {
            m_sourceTask.reset();
            crayonIn(command->utterance);
        } else {
            dictate(trimmed);
        }
        return;
    }
    m_sourceTask.reset();
    if (steerReply)
        steerReply(*revision, trimmed);
}

// ---- dictation ----

void AppModel::dictate(const QString &text)
{
    setHudState(HUDState::inserting());
    // What this dictation owns, as it is now: the next capture can't cancel
    // its snapshot or change its target, owner or hint.
    std::optional<SourceTask> source = std::exchange(m_sourceTask, std::nullopt);
    const std::optional<Inserter::Target> target = m_insertionTarget;
    const QUuid owner = m_utteranceID;
    const bool needsReview = session.transcriber().needsTranscriptReview();
    const std::optional<QString> hint = m_contextHint;

    // The raw words are on the board before any network call.
    const std::optional<QUuid> noteID = notes.add(text);

    const bool passed = settings.detectCommitments() && CommitmentGate::shouldClassify(text, false);
    Analytics::capture(QStringLiteral("commitment_gate"), {{QStringLiteral("passed"), passed}});

    std::optional<QCoro::Task<CommitmentCheck>> commitment;
    if (passed)
        commitment.emplace(runCommitment(api, text, m_env.calendar.timeZoneId(), m_env.now(), hint));
    auto cleanup = std::make_shared<QCoro::Task<QString>>(runCleanup(api, text));

    QPointer<AppModel> self(this);
    auto insertion = insertionQueue->enqueue<std::optional<InsertionResult>>(
        [self, lane = insertionQueue, cleanup, target, owner, needsReview, passed, noteID] {
            return runInsertion(self, cleanup, target, owner, needsReview, passed, noteID);
        });

    if (commitment)
        runCardTask(self, std::move(insertion), std::move(*commitment), text, std::move(source), owner);
}

QCoro::Task<QString> AppModel::runCleanup(APIClient api, QString raw)
{
    const auto cleaned = co_await api.cleanup(raw);
    if (!cleaned || cleaned->trimmed().isEmpty())
        co_return raw;
    co_return cleaned.value();
}

QCoro::Task<AppModel::CommitmentCheck> AppModel::runCommitment(APIClient api, QString raw, QString timeZoneID,
                                                               QDateTime now, std::optional<QString> context)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const auto answer = co_await api.commitment(raw, timeZoneID, now, context);
    CommitmentCheck check;
    check.ms = elapsed.elapsed();
    if (answer)
        check.result = answer.value();
    co_return check;
}

QCoro::Task<std::optional<AppModel::InsertionResult>>
AppModel::runInsertion(QPointer<AppModel> self, std::shared_ptr<QCoro::Task<QString>> cleanup,
                       std::optional<Inserter::Target> target, QUuid owner, bool needsReview, bool checking,
                       std::optional<QUuid> noteID)
{
    if (!self)
        co_return std::nullopt;
    const QString cleaned = co_await *cleanup;
    if (!self)
        co_return std::nullopt;
    self->setLastDictation(cleaned);

    const Inserter::Timing timing{140, 420, 10};
    Inserter::Outcome outcome;
    if (self->m_env.insert) {
        outcome = co_await self->m_env.insert(cleaned, target, timing);
    } else {
        Inserter::Environment environment = self->inserterEnvironment();
        outcome = co_await Inserter::insert(cleaned, target, timing, std::move(environment));
    }
    if (self) {
        self->stats.record(cleaned);
        if (self->m_utteranceID == owner)
            self->presentInsertion(outcome, needsReview, checking);
    }
    co_return InsertionResult{cleaned, noteID};
}

void AppModel::presentInsertion(Inserter::Outcome outcome, bool needsReview, bool checking)
{
    using Outcome = Inserter::Outcome;
    switch (outcome) {
    case Outcome::inserted:
    case Outcome::insertedClipboardEmpty:
        setHudState(HUDState::toast(needsReview ? QStringLiteral("Inserted · check the final words")
                                                : QStringLiteral("Inserted")));
        break;
    case Outcome::insertedClipboardKept:
        setHudState(HUDState::toast(QStringLiteral("Inserted — clipboard kept as-is")));
        break;
    case Outcome::insertionUnverified:
        setHudState(HUDState::toast(QStringLiteral("Paste sent · text kept on the Board")));
        break;
    case Outcome::notInserted:
        setHudState(HUDState::trouble(QStringLiteral("Couldn’t insert · copy from Crayoned’s menu")));
        scheduleHide(HideDelay::notInserted);
        return;
    }
    scheduleHide(checking ? HideDelay::insertedChecking : HideDelay::inserted);
}
