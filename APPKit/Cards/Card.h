#pragma once
// The current state of a card, folded out of its event log by
// CardPayload::reduce. Never stored or sent: every reader recomputes it.

#include "APPKit/Cards/CardEvent.h"
#include "APPKit/Cards/CardSource.h"
#include "APPKit/Cards/CardUrgency.h"
#include "APPKit/Cards/DueDate.h"
#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace Cards {

struct Card {
    enum class Status { open, closed };

    // One hand-off of the card to an AI assistant.
    struct Handoff {
        QString target;
        QDateTime at;
        friend bool operator==(const Handoff &a, const Handoff &b);
    };

    QUuid id;
    QDateTime createdAt;
    QString promise;
    std::optional<QString> dictation;
    std::optional<QUuid> noteID;
    std::optional<CardSource> source;
    std::optional<QString> nextAction;
    std::optional<DueDate> due;
    Status status = Status::open;
    std::optional<QDateTime> closedAt;
    qint64 reopenedCount = 0;
    std::optional<QString> holdEventID;
    QList<Handoff> handoffs;
    qint64 sourceVisits = 0;
    std::optional<CardEvent::Detection> detection;
    QDateTime lastEventAt;

    bool isOpen() const { return status == Status::open; }
    bool hasSource() const { return source.has_value(); }
    bool hasDeepLink() const { return source && source->deepLink; }
    bool wasHandedOff() const { return !handoffs.isEmpty(); }

    // "Due Fri, Mar 14" (with " 5:30 PM" when the due date has a time) in the
    // user's locale, calendar and zone; `calendar` only resolves the due date.
    // Without a due instant: the next action when present and not empty.
    std::optional<QString> detailLine(const Support::Calendar &calendar) const;
    // The same, formatted by `display` in `localeName`.
    std::optional<QString> detailLine(const Support::Calendar &calendar, const Support::Calendar &display,
                                      const QString &localeName) const;

    // The group the card belongs to at `now`, and how late it is past its
    // deadline (defined with CardUrgency).
    CardUrgency urgency(const QDateTime &now, const Support::Calendar &calendar) const;
    std::optional<QString> lateness(const QDateTime &now, const Support::Calendar &calendar) const;
    // The moment the card is late from: the resolved due time, or the last
    // second of the due day when the due date has no time. Absent without one.
    std::optional<QDateTime> deadline(const Support::Calendar &calendar) const;

    // "open" / "closed"; reading accepts exactly these (throws DecodeError).
    static QString statusRawValue(Status status);
    static QJsonValue statusToJson(Status status);
    static Status statusFromJson(const QJsonValue &value);

    friend bool operator==(const Card &a, const Card &b);
};

} // namespace Cards
