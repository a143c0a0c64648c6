// Cards from dictation: once a dictation was inserted and the backend has
// answered its commitment check, a promise spoken in the user's own words
// becomes a card with its source, next action, due date and calendar hold.

#include "Sources/App/AppModel.h"

#include "Sources/Services/Analytics.h"
#include "Sources/Services/CardSourceTextStore.h"

#include <QCoroFuture>

QCoro::Task<void> AppModel::runCardTask(QPointer<AppModel> self,
                                        QCoro::Task<std::optional<InsertionResult>> insertion,
                                        QCoro::Task<CommitmentCheck> commitment, QString raw,
                                        std::optional<SourceTask> source, QUuid owner)
{
    const std::optional<InsertionResult> inserted = co_await insertion;
    const CommitmentCheck check = co_await commitment;
    if (!self)
        co_return;

    std::optional<QString> promise;
    if (check.result)
        promise = check.result->verifiedPromise(raw);
    const bool hasPromiseText = check.result && check.result->promise && !check.result->promise->trimmed().isEmpty();
    Analytics::capture(QStringLiteral("commitment_evaluated"),
                       {{QStringLiteral("fired"), promise.has_value()},
                        {QStringLiteral("confidence_bucket"),
                         check.result ? Analytics::confidenceBucket(check.result->confidence) : QStringLiteral("none")},
                        {QStringLiteral("ms"), check.ms},
                        {QStringLiteral("verified_span"), !(hasPromiseText && !promise)}});
    if (!check.result || !promise)
        co_return;

    std::optional<SourceCapture::Snapshot> captured;
    if (source) {
        captured = co_await *source;
        if (!self)
            co_return;
    }
    self->makeCard(*promise, inserted ? inserted->text : raw, inserted ? inserted->noteID : std::nullopt,
                   *check.result, captured, owner);
}

void AppModel::makeCard(const QString &promise, const QString &dictation, const std::optional<QUuid> &noteID,
                        const CommitmentResult &result, const std::optional<SourceCapture::Snapshot> &captured,
                        const QUuid &owner)
{
    using Cards::CardEvent;
    const QUuid cardID = QUuid::createUuid();
    auto event = [this](CardEvent::Actor actor, CardEvent::Payload payload) {
        return CardEvent{QUuid::createUuid(), m_env.now(), std::move(actor), std::move(payload)};
    };

    CardEvent::Created created;
    created.promise = promise;
    created.dictation = dictation;
    created.noteID = noteID;
    if (captured)
        created.source = captured->source;
    created.detection = CardEvent::Detection{result.confidence, CardEvent::Detection::dictationClassifier(), result.kind};
    if (!notes.addCard(cardID, event(CardEvent::Actor::mac(), created)))
        return;

    if (captured && captured->text && !captured->text->isEmpty())
        CardSourceTextStore::save(Cards::CardSourceText(cardID, captured->text->snippet(), captured->text->thread(),
                                                        captured->text->capturedAt()));

    const bool hasNextAction = result.nextAction && !result.nextAction->isEmpty();
    if (hasNextAction)
        notes.append(event(CardEvent::Actor::system(), CardEvent::NextActionSet{result.nextAction}), cardID);

    std::optional<QString> held;
    if (const auto due = result.dueDate(m_env.calendar.timeZoneId())) {
        notes.append(event(CardEvent::Actor::mac(), CardEvent::DueSet{*due}), cardID);
        if (const auto card = notes.card(cardID)) {
            if (const auto eventID = calendar.placeHold(*card, m_env.calendar)) {
                notes.append(event(CardEvent::Actor::system(), CardEvent::HoldPlaced{*eventID}), cardID);
                if (const auto withHold = notes.card(cardID))
                    held = withHold->detailLine(m_env.calendar);
            }
        }
    }

    // The raise always tells observers, even when a view reset the count
    // to the same value in between.
    ++m_newCardsBadge;
    emit newCardsBadgeChanged();
    noteFirstCardCreatedIfNeeded();

    const std::optional<Cards::CardSource> source = captured ? std::optional(captured->source) : std::nullopt;
    Analytics::capture(QStringLiteral("card_created"),
                       {{QStringLiteral("has_source"), source.has_value()},
                        {QStringLiteral("source_app"), source && source->bundleID ? *source->bundleID : QStringLiteral("none")},
                        {QStringLiteral("has_deeplink"), source && source->deepLink.has_value()},
                        {QStringLiteral("confidence_bucket"), Analytics::confidenceBucket(result.confidence)},
                        {QStringLiteral("has_due"), result.due.has_value()},
                        {QStringLiteral("held"), held.has_value()},
                        {QStringLiteral("has_next_action"), hasNextAction},
                        {QStringLiteral("kind"), result.kind.value_or(QStringLiteral("unknown"))}});
    syncSoon();

    if (m_utteranceID == owner)
        presentCard(cardID, promise, held);
}

void AppModel::presentCard(const QUuid &id, const QString &promise, const std::optional<QString> &held)
{
    const bool show = m_cardToastPolicy == CardToastPolicy::always
        || (m_cardToastPolicy == CardToastPolicy::lineItemWhenHeld && held.has_value());
    if (m_hudState.is<HUDState::Hidden>()) {
        if (!show) {
            Analytics::capture(QStringLiteral("card_toast_suppressed"));
            return;
        }
        setHudState(HUDState::card(id, promise, held));
        showHud();
        scheduleHide(HideDelay::card);
    } else if (m_hudState.is<HUDState::Toast>()) {
        if (show) {
            setHudState(HUDState::card(id, promise, held));
            scheduleHide(HideDelay::card);
        } else {
            setHudState(HUDState::toast(QStringLiteral("Inserted · card kept")));
            scheduleHide(HideDelay::cardKept);
        }
    } else {
        Analytics::capture(QStringLiteral("card_toast_suppressed"));
    }
}
