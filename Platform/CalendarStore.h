#pragma once
// The user's calendars as the application sees them: the permission, the
// calendars and their sources, events in a window with recurrences expanded,
// one-event reads and writes, and a change signal.
//
// Every instance of a recurring event is its own CalendarEvent with an
// identifier of its own that stays the same from one query to the next.
// Writes apply to the one event or instance they name and are committed at
// once. Failures come back as `false`/nullopt with a short reason in *error;
// nothing here throws.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace Platform {

enum class CalendarAuthorization {
    NotDetermined,
    Restricted,
    Denied,
    FullAccess,
    WriteOnly,
};

enum class EventAvailability {
    Busy,
    Free,
    Tentative,
};

struct CalendarSource {
    QString identifier;
    QString title;
    bool operator==(const CalendarSource &) const = default;
};

struct CalendarInfo {
    QString identifier;
    QString title;
    CalendarSource source;
    bool operator==(const CalendarInfo &) const = default;
};

struct CalendarEvent {
    QString identifier;          // empty until the event is saved
    QString calendarIdentifier;
    std::optional<QString> title; // absent when the event has none
    QDateTime start;              // UTC
    QDateTime end;                // UTC; an all-day event ends at the midnight after its last day
    bool isAllDay = false;
    // The zone a timed event is kept in (an IANA id); empty for UTC, floating
    // and all-day times. Only affects how the event is written.
    QString timeZone;
    EventAvailability availability = EventAvailability::Busy;
    std::optional<QString> location;
    std::optional<QString> notes; // line breaks as LF
    std::optional<QUrl> url;
    QList<int> alarmOffsets;      // seconds relative to the start (-900 = 15 minutes before)
    bool isRecurring = false;     // read only: the event is one instance of a series

    bool operator==(const CalendarEvent &) const = default;
};

class CalendarStore : public QObject {
    Q_OBJECT
public:
    using AccessAnswer = std::function<void(bool granted, const QString &error)>;

    explicit CalendarStore(QObject *parent = nullptr) : QObject(parent) {}
    ~CalendarStore() override = default;

    virtual CalendarAuthorization authorizationStatus() const = 0;
    // Asks for full access; `done` runs once on the main thread, possibly
    // before this returns. A non-empty error means the request itself failed.
    virtual void requestFullAccess(AccessAnswer done) = 0;

    virtual QList<CalendarSource> sources() = 0;
    virtual QList<CalendarInfo> calendars() = 0;
    virtual std::optional<CalendarInfo> calendar(const QString &identifier) = 0;
    virtual std::optional<CalendarInfo> defaultCalendarForNewEvents() = 0;
    virtual std::optional<CalendarInfo> createCalendar(const QString &title, const QString &sourceIdentifier,
                                                       QString *error = nullptr) = 0;

    // Events overlapping [from, to) in the given calendars (every calendar
    // when the list is empty). Instances of a series come one by one.
    // *complete becomes false when events may be missing from the answer: a
    // calendar folder or event file that couldn't be read, or a series that
    // couldn't be expanded in full.
    virtual QList<CalendarEvent> events(const QDateTime &from, const QDateTime &to,
                                        const QStringList &calendarIdentifiers = {}, bool *complete = nullptr) = 0;
    // nullopt when there is no such event; with a non-empty *error when the
    // event may exist but couldn't be read.
    virtual std::optional<CalendarEvent> event(const QString &identifier, QString *error = nullptr) = 0;
    // A new event (empty identifier) gets its identifier here.
    virtual bool saveEvent(CalendarEvent &event, QString *error = nullptr) = 0;
    virtual bool removeEvent(const QString &identifier, QString *error = nullptr) = 0;

signals:
    // The stored calendars changed (by this process or another); bursts of
    // changes arrive as one signal.
    void changed();
};

} // namespace Platform
