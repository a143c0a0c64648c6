#pragma once
// Small builders shared by the card tests.

#include "APPKit/Cards/CardEvent.h"
#include "APPKit/Cards/CardPayload.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <ostream>

// Readable gtest output for the Qt values the card tests compare.
inline void PrintTo(const QDateTime &t, std::ostream *os) { *os << t.toString(Qt::ISODateWithMs).toStdString(); }
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace CardFixtures {

inline QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// A fixed id whose text ends in the given hexadecimal digits.
inline QUuid uuid(const char *suffix)
{
    QString text = QStringLiteral("00000000-0000-4000-8000-000000000000");
    const QString tail = QString::fromLatin1(suffix);
    text.replace(text.size() - tail.size(), tail.size(), tail);
    return QUuid::fromString(text);
}

inline Cards::CardEvent event(const char *id, const QDateTime &at, Cards::CardEvent::Payload payload,
                              Cards::CardEvent::Actor actor = Cards::CardEvent::Actor::mac())
{
    return Cards::CardEvent{uuid(id), at, std::move(actor), std::move(payload)};
}

inline Cards::CardEvent created(const char *id, const QDateTime &at, const QString &promise)
{
    return event(id, at, Cards::CardEvent::Created{promise, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
}

// A projected card with only what urgency and the detail line read.
inline Cards::Card card(std::optional<Cards::DueDate> due, Cards::Card::Status status = Cards::Card::Status::open,
                        std::optional<QString> nextAction = std::nullopt)
{
    Cards::Card c;
    c.id = uuid("1");
    c.promise = QStringLiteral("Send the deck");
    c.due = std::move(due);
    c.status = status;
    c.nextAction = std::move(nextAction);
    return c;
}

inline QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace CardFixtures
