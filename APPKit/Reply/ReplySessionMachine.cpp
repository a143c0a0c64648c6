#include "APPKit/Reply/ReplySessionMachine.h"

#include "APPKit/Support/Text.h"

namespace Reply {

namespace {

template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace

ReplySessionMachine::ReplySessionMachine(MakeID makeID, Support::Now now)
    : m_makeID(makeID ? std::move(makeID) : MakeID([] { return QUuid::createUuid(); }))
    , m_now(now ? std::move(now) : Support::systemNow())
{
}

std::optional<ReplyOwner> ReplySessionMachine::owner() const
{
    return std::visit(Overloaded{
                          [](const Observing &p) -> std::optional<ReplyOwner> { return p.owner; },
                          [](const Preparing &p) -> std::optional<ReplyOwner> { return p.owner; },
                          [](const Ready &p) -> std::optional<ReplyOwner> { return p.suggestion.owner; },
                          [](const Revising &p) -> std::optional<ReplyOwner> { return p.prior.owner; },
                          [](const Inserting &p) -> std::optional<ReplyOwner> { return p.suggestion.owner; },
                          [](const InsertionUnverified &p) -> std::optional<ReplyOwner> {
                              return p.suggestion.owner;
                          },
                          [](const Inserted &p) -> std::optional<ReplyOwner> { return p.suggestion.owner; },
                          [](const Abstained &p) -> std::optional<ReplyOwner> { return p.owner; },
                          [](const Failed &p) -> std::optional<ReplyOwner> { return p.owner; },
                          [](const Idle &) -> std::optional<ReplyOwner> { return std::nullopt; },
                      },
                      m_phase);
}

std::optional<ReplySuggestion> ReplySessionMachine::suggestion() const
{
    if (const auto *p = std::get_if<Ready>(&m_phase))
        return p->suggestion;
    if (const auto *p = std::get_if<Revising>(&m_phase))
        return p->prior;
    if (const auto *p = std::get_if<Inserting>(&m_phase))
        return p->suggestion;
    if (const auto *p = std::get_if<InsertionUnverified>(&m_phase))
        return p->suggestion;
    if (const auto *p = std::get_if<Inserted>(&m_phase))
        return p->suggestion;
    return std::nullopt;
}

std::optional<ReplySuggestionKind> ReplySessionMachine::steeringKind(const ReplyOwner &o) const
{
    if (const auto *p = std::get_if<Ready>(&m_phase); p && p->suggestion.owner == o)
        return ReplySuggestionKind::revision;
    if (const auto *p = std::get_if<Abstained>(&m_phase);
        p && p->owner == o && p->reason == ReplyAbstention::userIntentRequired)
        return ReplySuggestionKind::intent;
    return std::nullopt;
}

void ReplySessionMachine::observe(const ReplyOwner &o)
{
    const auto current = owner();
    if (current && *current == o)
        return;
    m_phase = Observing{o};
}

QUuid ReplySessionMachine::beginPreparation(const ReplyOwner &o)
{
    const QUuid id = m_makeID();
    m_phase = Preparing{id, o};
    return id;
}

bool ReplySessionMachine::receive(const ReplyGenerationOutcome &outcome, const QUuid &requestID,
                                  const ReplyOwner &o, ReplySuggestionKind kind)
{
    int revisionCount = 0;
    if (const auto *p = std::get_if<Preparing>(&m_phase)) {
        if (p->requestID != requestID || !(p->owner == o) || kind == ReplySuggestionKind::revision)
            return false;
        revisionCount = kind == ReplySuggestionKind::intent ? 1 : 0;
    } else if (const auto *p = std::get_if<Revising>(&m_phase)) {
        if (p->requestID != requestID || !(p->prior.owner == o) || kind != ReplySuggestionKind::revision)
            return false;
        revisionCount = p->prior.revisionCount + 1;
    } else {
        return false;
    }

    if (const auto reason = outcome.abstention()) {
        m_phase = Abstained{o, *reason};
        return true;
    }
    const auto *answer = outcome.asSuggestion();
    const QString text = Support::Text::trimmedWhitespaceAndNewlines(answer->text);
    if (text.isEmpty()) {
        m_phase = Failed{o};
        return false;
    }
    m_phase = Ready{ReplySuggestion{m_makeID(), requestID, o, text, kind, revisionCount, answer->usedEvidenceIDs,
                                    answer->usedFactIDs, m_now()}};
    return true;
}

std::optional<std::pair<QUuid, ReplySuggestion>> ReplySessionMachine::beginRevision(const ReplyOwner &o)
{
    const auto *p = std::get_if<Ready>(&m_phase);
    if (!p || !(p->suggestion.owner == o))
        return std::nullopt;
    ReplySuggestion prior = p->suggestion;
    const QUuid id = m_makeID();
    m_phase = Revising{id, prior};
    return std::make_pair(id, std::move(prior));
}

std::optional<QUuid> ReplySessionMachine::beginIntent(const ReplyOwner &o)
{
    const auto *p = std::get_if<Abstained>(&m_phase);
    if (!p || !(p->owner == o) || p->reason != ReplyAbstention::userIntentRequired)
        return std::nullopt;
    const QUuid id = m_makeID();
    m_phase = Preparing{id, o};
    return id;
}

std::optional<ReplySuggestion> ReplySessionMachine::beginInsertion(const ReplyOwner &o)
{
    const auto *p = std::get_if<Ready>(&m_phase);
    if (!p || !(p->suggestion.owner == o))
        return std::nullopt;
    ReplySuggestion s = p->suggestion;
    m_phase = Inserting{s};
    return s;
}

const ReplySuggestion *ReplySessionMachine::insertingWithID(const QUuid &suggestionID) const
{
    const auto *p = std::get_if<Inserting>(&m_phase);
    return p && p->suggestion.id == suggestionID ? &p->suggestion : nullptr;
}

bool ReplySessionMachine::markInserted(const QUuid &suggestionID)
{
    const ReplySuggestion *s = insertingWithID(suggestionID);
    if (!s)
        return false;
    m_phase = Inserted{*s};
    return true;
}

bool ReplySessionMachine::markInsertionFailed(const QUuid &suggestionID)
{
    const ReplySuggestion *s = insertingWithID(suggestionID);
    if (!s)
        return false;
    m_phase = Ready{*s};
    return true;
}

bool ReplySessionMachine::markInsertionUnverified(const QUuid &suggestionID)
{
    const ReplySuggestion *s = insertingWithID(suggestionID);
    if (!s)
        return false;
    m_phase = InsertionUnverified{*s};
    return true;
}

void ReplySessionMachine::fail(const ReplyOwner &o)
{
    const auto current = owner();
    if (!current || !(*current == o))
        return;
    m_phase = Failed{o};
}

void ReplySessionMachine::invalidate(const std::optional<ReplyOwner> &unless)
{
    const auto current = owner();
    const bool same = (!current && !unless) || (current && unless && *current == *unless);
    if (same)
        return;
    if (unless)
        m_phase = Observing{*unless};
    else
        m_phase = Idle{};
}

void ReplySessionMachine::reset()
{
    m_phase = Idle{};
}

} // namespace Reply
