#pragma once
// One calendar event as the views and the reply grounding see it. Built by
// the calendar service for every event of its loaded window (the week view
// builds its own for Google busy blocks). Equal when all twelve fields are.

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

struct DayEvent {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    bool isAllDay = false;
    bool isOurs = false;       // in the system's own calendar
    bool isTentative = false;
    bool hasLocation = false;  // a location that is present and not empty
    std::optional<QUuid> cardID;
    std::optional<QString> calendarName;
    std::optional<QString> location;
    std::optional<QUrl> eventURL;

    bool operator==(const DayEvent &) const = default;
};
