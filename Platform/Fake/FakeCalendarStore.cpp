#include "FakeCalendarStore.h"

namespace Platform {

FakeCalendarStore::FakeCalendarStore(QObject *parent) : CalendarStore(parent)
{
    m_sources.append(CalendarSource{QStringLiteral("local"), QStringLiteral("On this computer")});
}

void FakeCalendarStore::setAccessAnswer(bool granted, const QString &error)
{
    m_answerGranted = granted;
    m_answerError = error;
}

void FakeCalendarStore::requestFullAccess(AccessAnswer done)
{
    ++m_accessRequests;
    if (m_holdAnswers)
        m_pending.append(std::move(done));
    else
        answer(done);
}

void FakeCalendarStore::answerPendingRequests()
{
    const QList<AccessAnswer> pending = std::exchange(m_pending, {});
    for (const AccessAnswer &done : pending)
        answer(done);
}

void FakeCalendarStore::answer(const AccessAnswer &done)
{
    if (!m_answerError.isEmpty()) {
        done(false, m_answerError);
        return;
    }
    m_status = m_answerGranted ? CalendarAuthorization::FullAccess : CalendarAuthorization::Denied;
    done(m_answerGranted, {});
}

CalendarInfo FakeCalendarStore::addCalendar(const QString &identifier, const QString &title,
                                            const QString &sourceIdentifier)
{
    CalendarSource source = m_sources.value(0);
    for (const CalendarSource &s : m_sources)
        if (s.identifier == sourceIdentifier)
            source = s;
    CalendarInfo info{identifier, title, source};
    m_calendars.append(info);
    return info;
}

void FakeCalendarStore::removeCalendar(const QString &identifier)
{
    m_calendars.removeIf([&](const CalendarInfo &c) { return c.identifier == identifier; });
    m_events.removeIf([&](const CalendarEvent &e) { return e.calendarIdentifier == identifier; });
}

std::optional<CalendarInfo> FakeCalendarStore::calendar(const QString &identifier)
{
    for (const CalendarInfo &c : m_calendars)
        if (c.identifier == identifier)
            return c;
    return std::nullopt;
}

std::optional<CalendarInfo> FakeCalendarStore::defaultCalendarForNewEvents()
{
    return m_default ? calendar(*m_default) : std::nullopt;
}

std::optional<CalendarInfo> FakeCalendarStore::createCalendar(const QString &title, const QString &sourceIdentifier,
                                                              QString *error)
{
    if (m_createFailure) {
        if (error)
            *error = *m_createFailure;
        return std::nullopt;
    }
    return addCalendar(QStringLiteral("fake-calendar-%1").arg(m_nextID++), title, sourceIdentifier);
}

QList<CalendarEvent> FakeCalendarStore::events(const QDateTime &from, const QDateTime &to,
                                               const QStringList &calendarIdentifiers, bool *complete)
{
    ++m_eventQueries;
    if (complete)
        *complete = !m_eventsIncomplete;
    QList<CalendarEvent> out;
    for (const CalendarEvent &e : m_events) {
        if (!calendarIdentifiers.isEmpty() && !calendarIdentifiers.contains(e.calendarIdentifier))
            continue;
        const bool inside = e.start == e.end ? (e.start >= from && e.start < to) : (e.end > from && e.start < to);
        if (inside)
            out.append(e);
    }
    return out;
}

std::optional<CalendarEvent> FakeCalendarStore::event(const QString &identifier, QString *error)
{
    if (m_readFailure) {
        if (error)
            *error = *m_readFailure;
        return std::nullopt;
    }
    for (const CalendarEvent &e : m_events)
        if (!identifier.isEmpty() && e.identifier == identifier)
            return e;
    return std::nullopt;
}

bool FakeCalendarStore::saveEvent(CalendarEvent &event, QString *error)
{
    ++m_saves;
    if (m_saveFailure) {
        if (error)
            *error = *m_saveFailure;
        return false;
    }
    if (!calendar(event.calendarIdentifier)) {
        if (error)
            *error = QStringLiteral("no such calendar");
        return false;
    }
    if (event.identifier.isEmpty()) {
        if (!m_saveWithoutIdentifier)
            event.identifier = QStringLiteral("fake-event-%1").arg(m_nextID++);
        m_events.append(event);
        return true;
    }
    for (CalendarEvent &e : m_events) {
        if (e.identifier == event.identifier) {
            e = event;
            return true;
        }
    }
    if (error)
        *error = QStringLiteral("no such event");
    return false;
}

bool FakeCalendarStore::removeEvent(const QString &identifier, QString *error)
{
    ++m_removes;
    if (m_removeFailure) {
        if (error)
            *error = *m_removeFailure;
        return false;
    }
    const qsizetype removed = m_events.removeIf([&](const CalendarEvent &e) { return e.identifier == identifier; });
    if (removed == 0 && error)
        *error = QStringLiteral("no such event");
    return removed > 0;
}

} // namespace Platform
