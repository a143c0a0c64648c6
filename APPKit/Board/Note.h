#pragma once
// One row of the user's board: a dictated note, a calendar hold, a link or a
// card. A card row carries the card's whole event log; its text, detail and
// event id are derived from that log and only refreshed on request.

#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardPayload.h"
#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

namespace Board {

class Note {
public:
    enum class Kind { dictation, hold, link, card };

    static QString kindRawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &raw);

    Note(const QUuid &id, const QString &text, const QDateTime &createdAt, bool pinned, Kind kind,
         std::optional<QString> detail = std::nullopt, std::optional<QString> eventID = std::nullopt,
         std::optional<Cards::CardPayload> card = std::nullopt);

    // A card row from a log: text, detail and event id from its projection
    // (the detail in the user's current calendar), created at `createdAt`,
    // else at the card's creation, else now.
    static Note fromCard(const QUuid &cardID, const Cards::CardPayload &payload,
                         const std::optional<QDateTime> &createdAt = std::nullopt);

    const QUuid &id() const { return m_id; }
    const QDateTime &createdAt() const { return m_createdAt; }

    QString text;
    bool pinned = false;
    Kind kind = Kind::dictation;
    std::optional<QString> detail;
    std::optional<QString> eventID;
    std::optional<Cards::CardPayload> card;

    // The card folded from the log; absent for other kinds, without a log,
    // or for a log without a created event.
    std::optional<Cards::Card> projectedCard() const;
    // Recomputes text, detail and event id of a card row from its log; any
    // other row, or a log without a created event, stays as it is.
    void refreshDerivedFields(const Support::Calendar &calendar);

    // "pinned" and "kind" are always written; absent optionals are left out.
    QJsonObject toJson() const;
    // The compact JSON text of toJson(), written directly (the bytes
    // QJsonDocument's compact writer gives).
    QByteArray toCompactJson() const;
    // Throws Support::Json::DecodeError. Missing or null "pinned" reads as
    // false and "kind" as dictation; an unknown kind or an unreadable card
    // fails the row. Derived fields are taken as stored.
    static Note fromJson(const QJsonValue &value);
    static Note fromJson(const Support::Json::TreeValue &value);

    friend bool operator==(const Note &a, const Note &b);

private:
    template <typename Value>
    static Note read(const Value &value);

    QUuid m_id;
    QDateTime m_createdAt;
};

} // namespace Board
