// The writing side of CalendarService: the own calendar, card links, holds
// and confirmed events.

#include "CalendarService.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/Text.h"
#include "Sources/Services/Analytics.h"


namespace {

// The host of "scheme://host..." as written (QUrl lower-cases hosts; a card
// link's host is compared case-sensitively).
std::optional<QString> rawHost(const QString &text, const QString &scheme)
{
    const QString lead = scheme + QStringLiteral("://");
    if (!text.startsWith(lead))
        return std::nullopt;
    QString authority = text.mid(lead.size());
    const auto end = std::find_if(authority.cbegin(), authority.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#');
    });
    authority.truncate(end - authority.cbegin());
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0)
        authority.remove(0, at + 1);
    if (const qsizetype colon = authority.lastIndexOf(QLatin1Char(':')); colon >= 0)
        authority.truncate(colon);
    return authority;
}

// The first 60 user-perceived characters of the promise, then "…" when it
// is longer.
QString holdTitle(const QString &promise)
{
    if (Support::Text::graphemeCount(promise) <= CalendarService::holdTitleLength)
        return promise;
    return Support::Text::graphemePrefix(promise, CalendarService::holdTitleLength) + QChar(0x2026);
}

// The zone a hold is written in: the due date's own, else the calendar's.
QString holdZone(const Cards::Card &card, const Support::Calendar &calendar)
{
    if (card.due && Support::Calendar::isKnownZone(card.due->timeZone))
        return card.due->timeZone;
    return calendar.timeZoneId();
}

} // namespace

// ---- card links ----

QUrl CalendarService::cardURL(const QUuid &cardID)
{
    return QUrl(cardLinkPrefix + Support::Json::formatUUIDLower(cardID));
}

std::optional<QUuid> CalendarService::cardID(const std::optional<QString> &urlString)
{
    if (!urlString)
        return std::nullopt;
    const QString text = Support::Text::trimmedBlanksAndTabs(*urlString);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    // Scheme and host exactly as written, case included.
    const QString scheme = QStringLiteral("crayoned");
    if (url.scheme() != scheme || rawHost(text, scheme) != QStringLiteral("card"))
        return std::nullopt;
    const QStringList components = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return std::nullopt;
    return Support::Json::parseUUID(components.last());
}

std::optional<QUuid> CalendarService::cardID(const Platform::CalendarEvent &event)
{
    if (event.url) {
        if (const auto id = cardID(QString::fromUtf8(event.url->toEncoded())))
            return id;
    }
    if (!event.notes)
        return std::nullopt;
    const QStringList lines = event.notes->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    return cardID(lines.first());
}

// ---- own calendar ----

std::optional<Platform::CalendarInfo> CalendarService::ourCalendar(bool createIfNeeded)
{
    if (const auto stored = m_defaults.stringValue(ownedIdentifierKey)) {
        if (const auto calendar = m_store->calendar(*stored))
            return calendar;
    }
    const QDateTime now = m_now();
    for (const Platform::CalendarInfo &calendar : m_store->calendars()) {
        if (calendar.title != ownCalendarTitle)
            continue;
        const QList<Platform::CalendarEvent> events =
            m_store->events(now.addSecs(-7776000), now.addSecs(15552000), {calendar.identifier});
        const bool linked = std::any_of(events.cbegin(), events.cend(),
                                        [](const Platform::CalendarEvent &e) { return cardID(e).has_value(); });
        if (linked) {
            m_defaults.setValue(ownedIdentifierKey, calendar.identifier);
            return calendar;
        }
    }
    if (!createIfNeeded)
        return std::nullopt;

    QString source;
    if (const auto fallback = m_store->defaultCalendarForNewEvents())
        source = fallback->source.identifier;
    else if (const QList<Platform::CalendarSource> sources = m_store->sources(); !sources.isEmpty())
        source = sources.first().identifier;
    QString error;
    const auto created = m_store->createCalendar(ownCalendarTitle, source, &error);
    if (!created) {
        setLastError(ownCalendarFailedText);
        Analytics::failure(QStringLiteral("our_calendar_create_failed"), error);
        return std::nullopt;
    }
    m_defaults.setValue(ownedIdentifierKey, created->identifier);
    return created;
}

std::optional<QString> CalendarService::ourCalendarIdentifier()
{
    const auto calendar = ourCalendar(false);
    return calendar ? std::optional<QString>(calendar->identifier) : std::nullopt;
}

bool CalendarService::ownsHold(const Platform::CalendarEvent &event, const QUuid &card)
{
    const auto ours = ourCalendarIdentifier();
    return ours && event.calendarIdentifier == *ours && cardID(event) == card;
}

QString CalendarService::brief(const Cards::Card &card, const Markdown &markdown) const
{
    const Markdown &render = markdown ? markdown : m_markdown;
    return render ? render(card) : QString();
}

std::optional<QString> CalendarService::saveNew(Platform::CalendarEvent &event, const QString &failedText,
                                                const QString &failureKind)
{
    QString error;
    if (!m_store->saveEvent(event, &error)) {
        setLastError(failedText);
        Analytics::failure(failureKind, error);
        return std::nullopt;
    }
    setLastError(std::nullopt);
    scheduleRefresh();
    if (event.identifier.isEmpty())
        return std::nullopt;
    return event.identifier;
}

// ---- holds ----

std::optional<QString> CalendarService::placeHold(const Cards::Card &card, const Support::Calendar &calendar,
                                                  const Markdown &markdown)
{
    if (!card.due)
        return std::nullopt;
    const auto start = card.due->resolve(calendar, Cards::DueDate::defaultHour);
    if (!start)
        return std::nullopt;
    const QUrl link = cardURL(card.id);

    Platform::CalendarEvent hold;
    hold.title = holdTitle(card.promise);
    hold.start = *start;
    hold.end = start->addSecs(holdSeconds);
    hold.timeZone = holdZone(card, calendar);
    hold.availability = Platform::EventAvailability::Tentative;
    hold.url = link;
    hold.notes = Support::Text::trimmedWhitespaceAndNewlines(link.toString() + QStringLiteral("\n\n")
                                                             + brief(card, markdown));
    hold.alarmOffsets = {holdAlarmOffset};

    setErrorCardID(std::nullopt);
    if (!isGranted()) {
        setLastError(placeWithoutAccessText);
        setErrorCardID(card.id);
        return std::nullopt;
    }
    const auto own = ourCalendar(true);
    if (!own) {
        setErrorCardID(card.id);
        return std::nullopt;
    }
    hold.calendarIdentifier = own->identifier;
    const auto id = saveNew(hold, holdSaveFailedText, QStringLiteral("hold_save_failed"));
    if (!id)
        setErrorCardID(card.id);
    return id;
}

std::optional<QString> CalendarService::updateHold(const QString &eventID, const Cards::Card &card,
                                                   const Support::Calendar &calendar, const Markdown &markdown)
{
    setErrorCardID(card.id);
    if (!isGranted()) {
        setLastError(updateWithoutAccessText);
        return std::nullopt;
    }
    QString readError;
    auto event = m_store->event(eventID, &readError);
    if (!event && !readError.isEmpty()) {
        // The hold may still be there: placing another would duplicate it.
        setLastError(holdUpdateFailedText);
        Analytics::failure(QStringLiteral("hold_update_failed"), readError);
        return std::nullopt;
    }
    if (!event)
        return placeHold(card, calendar, markdown);
    if (!ownsHold(*event, card.id)) {
        setLastError(notThisCardsHoldText);
        return std::nullopt;
    }
    const auto start = card.due ? card.due->resolve(calendar, Cards::DueDate::defaultHour) : std::nullopt;
    if (!start) {
        removeHold(eventID, card.id);
        return std::nullopt;
    }
    const QUrl link = cardURL(card.id);
    event->start = *start;
    event->end = start->addSecs(holdSeconds);
    event->timeZone = holdZone(card, calendar);
    event->title = holdTitle(card.promise);
    event->url = link;
    event->notes = link.toString() + QStringLiteral("\n\n") + brief(card, markdown);
    QString error;
    if (!m_store->saveEvent(*event, &error)) {
        setLastError(holdUpdateFailedText);
        Analytics::failure(QStringLiteral("hold_update_failed"), error);
        return std::nullopt;
    }
    setLastError(std::nullopt);
    scheduleRefresh();
    return event->identifier;
}

void CalendarService::reportHoldLeftInCalendar(const QUuid &card)
{
    setErrorCardID(card);
    setLastError(holdLeftInCalendarText);
}

bool CalendarService::removeHold(const QString &eventID, const QUuid &card)
{
    setErrorCardID(card);
    if (!isGranted()) {
        setLastError(removeWithoutAccessText);
        return false;
    }
    QString readError;
    const auto event = m_store->event(eventID, &readError);
    if (!event && !readError.isEmpty()) {
        // The hold may still be in the calendar.
        setLastError(holdRemoveFailedText);
        Analytics::failure(QStringLiteral("hold_remove_failed"));
        return false;
    }
    if (!event) {
        setLastError(std::nullopt);
        return true;
    }
    if (!ownsHold(*event, card)) {
        setLastError(notAHoldText);
        return false;
    }
    QString error;
    if (!m_store->removeEvent(eventID, &error)) {
        setLastError(holdRemoveFailedText);
        Analytics::failure(QStringLiteral("hold_remove_failed"));
        return false;
    }
    setLastError(std::nullopt);
    scheduleRefresh();
    return true;
}

// ---- confirmed events ----

std::optional<QString> CalendarService::createConfirmedEvent(const QString &title, const QDateTime &start,
                                                             const QDateTime &end,
                                                             const std::optional<QString> &notes,
                                                             const std::optional<QUrl> &url)
{
    Platform::CalendarEvent event;
    event.title = title;
    event.start = start;
    event.end = end;
    event.timeZone = currentCalendar().timeZoneId();
    event.availability = Platform::EventAvailability::Busy;
    event.notes = notes;
    event.url = url;
    return writeInOurCalendar(event, confirmWithoutAccessText, confirmSaveFailedText,
                              QStringLiteral("confirmed_event_save_failed"));
}

bool CalendarService::removeOwnedEvent(const QString &eventID)
{
    if (!isGranted())
        return false;
    QString readError;
    const auto event = m_store->event(eventID, &readError);
    if (!event && !readError.isEmpty()) {
        // The event may still be in the calendar: undoing it didn't happen.
        setLastError(undoFailedText);
        Analytics::failure(QStringLiteral("confirmed_event_undo_failed"), readError);
        return false;
    }
    if (!event)
        return true;
    const auto ours = ourCalendarIdentifier();
    if (!ours || event->calendarIdentifier != *ours)
        return false;
    QString error;
    if (!m_store->removeEvent(eventID, &error)) {
        setLastError(undoFailedText);
        Analytics::failure(QStringLiteral("confirmed_event_undo_failed"), error);
        return false;
    }
    setLastError(std::nullopt);
    scheduleRefresh();
    return true;
}

std::optional<QString> CalendarService::saveInOurCalendar(Platform::CalendarEvent event)
{
    return writeInOurCalendar(std::move(event), placeWithoutAccessText, holdSaveFailedText,
                              QStringLiteral("hold_save_failed"));
}

std::optional<QString> CalendarService::writeInOurCalendar(Platform::CalendarEvent event,
                                                           const QString &withoutAccessText,
                                                           const QString &failedText, const QString &failureKind)
{
    setErrorCardID(std::nullopt);
    if (!isGranted()) {
        setLastError(withoutAccessText);
        return std::nullopt;
    }
    const auto own = ourCalendar(true);
    if (!own)
        return std::nullopt;
    event.identifier.clear();
    event.calendarIdentifier = own->identifier;
    return saveNew(event, failedText, failureKind);
}
