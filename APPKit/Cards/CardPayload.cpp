#include "APPKit/Cards/CardPayload.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/Text.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace Cards {

namespace {

// Compares ids as their 16 bytes in order, which is the order of their
// upper-case hyphenated text.
bool idBefore(const QUuid &a, const QUuid &b)
{
    if (a.data1 != b.data1)
        return a.data1 < b.data1;
    if (a.data2 != b.data2)
        return a.data2 < b.data2;
    if (a.data3 != b.data3)
        return a.data3 < b.data3;
    return std::lexicographical_compare(std::begin(a.data4), std::end(a.data4), std::begin(b.data4),
                                        std::end(b.data4));
}

QSet<QUuid> idsOf(const QList<CardEvent> &events)
{
    QSet<QUuid> ids;
    ids.reserve(events.size());
    for (const CardEvent &event : events)
        ids.insert(event.id);
    return ids;
}

// Event times are held as they are stored, in whole seconds, so that the
// canonical order in memory is the order after a save, a restart or a sync.
CardEvent cutToWholeSeconds(CardEvent event)
{
    if (event.at.isValid())
        event.at = Support::Json::wholeSeconds(event.at);
    return event;
}

QList<CardEvent> cutToWholeSeconds(QList<CardEvent> events)
{
    for (CardEvent &event : events)
        event = cutToWholeSeconds(std::move(event));
    return events;
}

template <typename Object>
qint64 readVersion(const Object &o)
{
    const auto v = o.value(QStringLiteral("v"));
    if (v.isUndefined() || v.isNull())
        throw Support::Json::DecodeError("\"v\": missing");
    double whole = 0;
    if (!v.isDouble() || std::modf(v.toDouble(), &whole) != 0.0 || std::fabs(whole) > 9.2e18)
        throw Support::Json::DecodeError("\"v\": expected an integer");
    return v.toInteger(qint64(whole));
}

} // namespace

CardPayload::CardPayload(QList<CardEvent> events, qint64 v)
    : m_v(v)
    , m_events(cutToWholeSeconds(std::move(events)))
{
    std::stable_sort(m_events.begin(), m_events.end(), canonicallyBefore);
}

CardPayload CardPayload::created(const CardEvent &event)
{
    return CardPayload(Stored{}, {cutToWholeSeconds(event)}, currentVersion);
}

std::optional<QDateTime> CardPayload::lastEventAt() const
{
    if (m_events.isEmpty())
        return std::nullopt;
    QDateTime latest = m_events.front().at;
    for (const CardEvent &event : m_events)
        latest = std::max(latest, event.at);
    return latest;
}

bool CardPayload::canonicallyBefore(const CardEvent &a, const CardEvent &b)
{
    if (a.at != b.at)
        return a.at < b.at;
    return idBefore(a.id, b.id);
}

void CardPayload::append(const CardEvent &made)
{
    for (const CardEvent &held : std::as_const(m_events)) {
        if (held.id == made.id)
            return;
    }
    const CardEvent event = cutToWholeSeconds(made);
    // The first held event that comes after the new one; the rest stay put.
    qsizetype i = 0;
    while (i < m_events.size() && !canonicallyBefore(event, m_events[i]))
        ++i;
    m_events.insert(i, event);
}

CardPayload CardPayload::merged(const CardPayload &other) const
{
    QList<CardEvent> events = m_events;
    QSet<QUuid> seen = idsOf(m_events);
    for (const CardEvent &event : other.m_events) {
        if (seen.contains(event.id))
            continue;
        seen.insert(event.id);
        events.append(event);
    }
    return CardPayload(std::move(events), std::max(m_v, other.m_v));
}

bool CardPayload::contains(const CardPayload &other) const
{
    const QSet<QUuid> ids = idsOf(m_events);
    return std::all_of(other.m_events.begin(), other.m_events.end(),
                       [&](const CardEvent &event) { return ids.contains(event.id); });
}

std::optional<Card> CardPayload::reduce(const QUuid &cardID) const
{
    Card card;
    card.id = cardID;
    bool createdSeen = false;
    QDateTime lastSeen;
    for (const CardEvent &event : m_events) {
        lastSeen = event.at;
        const CardEvent::Payload &payload = event.payload;
        if (const auto *c = payload.as<CardEvent::Created>()) {
            if (createdSeen)
                continue;
            createdSeen = true;
            card.createdAt = event.at;
            card.promise = c->promise;
            card.dictation = c->dictation;
            card.noteID = c->noteID;
            card.source = c->source;
            card.detection = c->detection;
        } else if (const auto *n = payload.as<CardEvent::NextActionSet>()) {
            card.nextAction = n->value;
        } else if (const auto *d = payload.as<CardEvent::DueSet>()) {
            card.due = d->value;
        } else if (const auto *h = payload.as<CardEvent::HoldPlaced>()) {
            card.holdEventID = h->eventID;
        } else if (const auto *r = payload.as<CardEvent::HoldRemoved>()) {
            if (card.holdEventID && Support::Text::canonicallyEqual(*card.holdEventID, r->eventID))
                card.holdEventID.reset();
        } else if (const auto *o = payload.as<CardEvent::HandedOff>()) {
            card.handoffs.append(Card::Handoff{o->target, event.at});
        } else if (payload.as<CardEvent::SourceVisited>()) {
            ++card.sourceVisits;
        } else if (payload.as<CardEvent::Closed>()) {
            card.status = Card::Status::closed;
            card.closedAt = event.at;
        } else if (payload.as<CardEvent::Reopened>()) {
            if (card.status == Card::Status::closed)
                ++card.reopenedCount;
            card.status = Card::Status::open;
            card.closedAt.reset();
        }
        // Unknown events change nothing but the last time seen.
    }
    if (!createdSeen)
        return std::nullopt;
    card.lastEventAt = lastSeen;
    return card;
}

QJsonObject CardPayload::toJson() const
{
    QJsonArray events;
    for (const CardEvent &event : m_events)
        events.append(event.toJson());
    QJsonObject o;
    o.insert(QStringLiteral("v"), m_v);
    o.insert(QStringLiteral("events"), events);
    return o;
}

void CardPayload::writeCompactJson(QByteArray &out) const
{
    out += "{\"events\":[";
    for (qsizetype i = 0; i < m_events.size(); ++i) {
        if (i > 0)
            out += ',';
        m_events.at(i).writeCompactJson(out);
    }
    out += "],\"v\":";
    out += QByteArray::number(m_v);
    out += '}';
}

template <typename Value>
CardPayload CardPayload::read(const Value &value)
{
    const auto o = Support::Json::asObject(value);
    const qint64 v = readVersion(o);
    const auto stored = Support::Json::requireArray(o, QStringLiteral("events"));
    QList<CardEvent> events;
    events.reserve(stored.size());
    for (const auto &event : stored)
        events.append(CardEvent::fromJson(event));
    return CardPayload(Stored{}, cutToWholeSeconds(std::move(events)), v);
}

CardPayload CardPayload::fromJson(const QJsonValue &value)
{
    return read(value);
}

CardPayload CardPayload::fromJson(const Support::Json::TreeValue &value)
{
    return read(value);
}

} // namespace Cards
