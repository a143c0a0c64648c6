#pragma once
// A card as it is stored: an append-only log of events under a format
// version. The card's state is folded out of the log by `reduce`; two copies
// of one log reconcile by the union of their events (`merged`, `contains`).

#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardEvent.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QUuid>
#include <optional>

namespace Cards {

class CardPayload {
public:
    static constexpr qint64 currentVersion = 1;

    // Every event time in a log is cut to the whole second, as the board file
    // and sync store it, so the canonical order never changes on the way.

    // The events sorted canonically (stable), under version `v`.
    explicit CardPayload(QList<CardEvent> events = {}, qint64 v = currentVersion);
    // A new log of one event, at the current version.
    static CardPayload created(const CardEvent &event);

    qint64 v() const { return m_v; }
    // The log exactly as held.
    const QList<CardEvent> &events() const { return m_events; }
    const QList<CardEvent> &ordered() const { return m_events; }
    // The greatest `at` of the log; absent when it is empty.
    std::optional<QDateTime> lastEventAt() const;

    // Canonical order: earlier `at` first, then the upper-case id text.
    static bool canonicallyBefore(const CardEvent &a, const CardEvent &b);

    // Inserts the event at its canonical place, unless an event with its id
    // is already in the log (then nothing changes, whatever the event holds).
    void append(const CardEvent &event);
    // The union of both logs by event id (this log's copies win), in
    // canonical order, under the larger version.
    CardPayload merged(const CardPayload &other) const;
    // True when every event id of `other` is in this log.
    bool contains(const CardPayload &other) const;
    // The card the log describes, folded in held order; absent without a
    // `created` event.
    std::optional<Card> reduce(const QUuid &cardID) const;

    // {"v": ..., "events": [...]}; the version and event order as held.
    QJsonObject toJson() const;
    // Appends the compact JSON text of toJson() to `out`, written directly.
    void writeCompactJson(QByteArray &out) const;
    // Throws Support::Json::DecodeError. Keeps the stored version and order.
    static CardPayload fromJson(const QJsonValue &value);
    static CardPayload fromJson(const Support::Json::TreeValue &value);

    friend bool operator==(const CardPayload &, const CardPayload &) = default;

private:
    struct Stored {};
    CardPayload(Stored, QList<CardEvent> events, qint64 v) : m_v(v), m_events(std::move(events)) {}
    template <typename Value>
    static CardPayload read(const Value &value);

    qint64 m_v = currentVersion;
    QList<CardEvent> m_events;
};

} // namespace Cards
