#pragma once
// An in-memory calendar store for tests: scripted permission and answers to
// access requests, scripted failures of writes, events kept as given (no
// recurrence expansion: add each instance as its own event) and change
// signals on demand. Counts the queries so tests can tell a reload happened.

#include "Platform/CalendarStore.h"

namespace Platform {

class FakeCalendarStore : public CalendarStore {
    Q_OBJECT
public:
    explicit FakeCalendarStore(QObject *parent = nullptr);

    // ---- scripting ----
    void setAuthorizationStatus(CalendarAuthorization status) { m_status = status; }
    // How the next access requests are answered. A granted answer sets the
    // status to full access, a refusal to denied; a failure (non-empty error)
    // leaves the status alone.
    void setAccessAnswer(bool granted, const QString &error = {});
    // When held, requests wait for answerPendingRequests().
    void setHoldAccessAnswers(bool hold) { m_holdAnswers = hold; }
    void answerPendingRequests();
    int accessRequestCount() const { return m_accessRequests; }

    void addSource(const CalendarSource &source) { m_sources.append(source); }
    CalendarInfo addCalendar(const QString &identifier, const QString &title, const QString &sourceIdentifier = {});
    void removeCalendar(const QString &identifier);
    void setDefaultCalendar(const std::optional<QString> &identifier) { m_default = identifier; }
    // Stores the event as given; an empty identifier stays empty.
    void addEvent(const CalendarEvent &event) { m_events.append(event); }
    void clearEvents() { m_events.clear(); }
    QList<CalendarEvent> allEvents() const { return m_events; }

    void setCreateCalendarFailure(const std::optional<QString> &error) { m_createFailure = error; }
    void setSaveFailure(const std::optional<QString> &error) { m_saveFailure = error; }
    void setRemoveFailure(const std::optional<QString> &error) { m_removeFailure = error; }
    // Event queries report events missing (an unreadable file, say).
    void setEventsIncomplete(bool value) { m_eventsIncomplete = value; }
    // Reads of one event fail with this error, as for a file that can't be read.
    void setReadFailure(const std::optional<QString> &error) { m_readFailure = error; }
    // Saved events come back without an identifier (a store that gives none).
    void setSaveLeavesNoIdentifier(bool value) { m_saveWithoutIdentifier = value; }

    void emitChanged() { emit changed(); }

    int eventQueryCount() const { return m_eventQueries; }
    int saveCount() const { return m_saves; }
    int removeCount() const { return m_removes; }

    // ---- CalendarStore ----
    CalendarAuthorization authorizationStatus() const override { return m_status; }
    void requestFullAccess(AccessAnswer done) override;

    QList<CalendarSource> sources() override { return m_sources; }
    QList<CalendarInfo> calendars() override { return m_calendars; }
    std::optional<CalendarInfo> calendar(const QString &identifier) override;
    std::optional<CalendarInfo> defaultCalendarForNewEvents() override;
    std::optional<CalendarInfo> createCalendar(const QString &title, const QString &sourceIdentifier,
                                               QString *error = nullptr) override;

    QList<CalendarEvent> events(const QDateTime &from, const QDateTime &to,
                                const QStringList &calendarIdentifiers = {}, bool *complete = nullptr) override;
    std::optional<CalendarEvent> event(const QString &identifier, QString *error = nullptr) override;
    bool saveEvent(CalendarEvent &event, QString *error = nullptr) override;
    bool removeEvent(const QString &identifier, QString *error = nullptr) override;

private:
    void answer(const AccessAnswer &done);

    CalendarAuthorization m_status = CalendarAuthorization::NotDetermined;
    bool m_answerGranted = true;
    QString m_answerError;
    bool m_holdAnswers = false;
    QList<AccessAnswer> m_pending;
    int m_accessRequests = 0;

    QList<CalendarSource> m_sources;
    QList<CalendarInfo> m_calendars;
    std::optional<QString> m_default;
    QList<CalendarEvent> m_events;
    std::optional<QString> m_createFailure;
    std::optional<QString> m_saveFailure;
    std::optional<QString> m_removeFailure;
    bool m_saveWithoutIdentifier = false;
    bool m_eventsIncomplete = false;
    std::optional<QString> m_readFailure;
    int m_eventQueries = 0;
    int m_saves = 0;
    int m_removes = 0;
    int m_nextID = 1;
};

} // namespace Platform
