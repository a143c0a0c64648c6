// The spoken brain dump: "crayon in …" goes to the backend, its events become
// tentative holds in the own calendar with a hold row each, and its questions
// are asked one at a time; the answers go back with the first words. When
// nothing can be done with the words, they are kept as a note.

#include "Sources/App/AppModel.h"

#include "Sources/App/AppModelHelpers.h"

namespace {

const QString unreachableText = QStringLiteral("Couldn't reach the scheduling brain — kept your words");
const QString holdFailedText = QStringLiteral("Couldn't hold that — try again");
const QString connectCalendarText = QStringLiteral("Connect your calendar in Crayoned first");
const QString nothingText = QStringLiteral("Nothing to crayon in — kept on the Board");

bool sameEvent(const AppModel::PendingConversation::Held &held, const ParsedItem &item, const QDateTime &end)
{
    return held.title == item.title && held.start == item.start && held.end == end;
}

} // namespace

void AppModel::crayonIn(const QString &utterance, QList<PendingConversation::Held> held)
{
    setHudState(HUDState::crayoning());
    runBrainDump(this, utterance, std::move(held), m_contextHint);
}

QCoro::Task<void> AppModel::runBrainDump(QPointer<AppModel> self, QString utterance,
                                         QList<PendingConversation::Held> held, std::optional<QString> context)
{
    if (!self)
        co_return;
    // The resolver is a plain value: this call keeps its own copy.
    const BrainDumpResolver resolver = self->brainDump;
    const QDateTime now = self->m_env.now();
    const Support::Calendar calendar = self->m_env.calendar;
    std::optional<BrainDumpResolver::Extraction> extraction;
    if (resolver.api.baseURL) {
        auto answer = co_await resolver.extractViaServer(utterance, now, calendar, context);
        if (answer)
            extraction = std::move(answer).value();
    }
    if (!self)
        co_return;
    if (!extraction) {
        self->notes.add(utterance);
        self->setHudState(HUDState::trouble(unreachableText));
        self->scheduleHide(HideDelay::brainDumpTrouble);
        co_return;
    }
    self->placeBrainDump(utterance, *extraction, std::move(held));
}

void AppModel::placeBrainDump(const QString &utterance, const BrainDumpResolver::Extraction &extraction,
                              QList<PendingConversation::Held> held)
{
    QStringList questions;
    for (const QString &question : extraction.questions)
        if (!question.trimmed().isEmpty())
            questions.append(question);

    if (extraction.events.empty()) {
        if (!questions.isEmpty()) {
            openConversation({QUuid::createUuid(), utterance, questions, 0, held});
            return;
        }
        notes.add(utterance);
        setHudState(HUDState::toast(nothingText));
        scheduleHide(HideDelay::nothingToCrayon);
        return;
    }

    QStringList lines;
    for (const ParsedItem &item : extraction.events) {
        const QDateTime end = item.start.addMSecs(qRound64(item.duration * 1000));
        // An event this conversation already holds is listed, never written again.
        const auto already = std::find_if(held.begin(), held.end(),
                                          [&](const PendingConversation::Held &h) { return sameEvent(h, item, end); });
        if (already != held.end()) {
            lines.append(already->line);
            continue;
        }
        Platform::CalendarEvent event;
        event.title = item.title;
        event.start = item.start;
        event.end = end;
        event.timeZone = m_env.calendar.timeZoneId();
        event.availability = Platform::EventAvailability::Tentative;
        const std::optional<QString> eventID = calendar.saveInOurCalendar(event);
        if (!eventID || eventID->isEmpty())
            continue;
        const QString detail = AppModelHelpers::holdDetail(item.start, end, m_env.calendar);
        notes.addArtifact(Board::Note::Kind::hold, item.title, detail, *eventID);
        const QString line = item.title + QStringLiteral(" · ") + detail;
        held.append({item.title, item.start, end, line});
        lines.append(line);
    }

    if (lines.isEmpty()) {
        setHudState(HUDState::trouble(calendar.access() == CalendarService::Access::granted ? holdFailedText
                                                                                             : connectCalendarText));
        notes.add(utterance);
        scheduleHide(HideDelay::brainDumpTrouble);
        return;
    }
    if (!questions.isEmpty()) {
        openConversation({QUuid::createUuid(), utterance, questions, 0, held});
        return;
    }
    setHudState(HUDState::toast(QStringLiteral("Held — ") + lines.join(QStringLiteral("  ·  "))));
    scheduleHide(HideDelay::held);
}

void AppModel::openConversation(PendingConversation conversation)
{
    // A newer brain dump's questions close the one still open; its words stay.
    closeConversationKeepingWords();
    const QString first = conversation.questions.first();
    m_pendingConversation = std::move(conversation);
    setHudState(HUDState::question(first));
}

void AppModel::answer(const PendingConversation &conversation, const QString &text)
{
    const QString question = conversation.questions.value(conversation.answered);
    const QString utterance = conversation.utterance + QStringLiteral("\nQ: ") + question + QStringLiteral("\nA: ") + text;
    m_pendingConversation.reset();
    if (conversation.answered + 1 < conversation.questions.size()) {
        PendingConversation next = conversation;
        next.utterance = utterance;
        next.answered += 1;
        m_pendingConversation = next;
        setHudState(HUDState::question(next.questions[next.answered]));
        return;
    }
    crayonIn(utterance, conversation.held);
}
