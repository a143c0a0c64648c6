#include "Sources/Week/WeekAgenda.h"

#include "APPKit/Domain/BusyInterval.h"
#include "APPKit/Domain/SchedulingConstraints.h"
#include "APPKit/Domain/TravelTimeProvider.h"
#include "APPKit/Domain/WorkingHours.h"
#include "APPKit/Scheduling/SlotResolver.h"
#include "APPKit/Support/SecondsText.h"
#include "APPKit/Support/Weekend.h"
#include "Sources/App/AppConfig.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/Week/WeekWording.h"

#include <QRegularExpression>
#include <algorithm>
#include <unordered_map>

namespace Week {

namespace {

const QString timeSkeleton = QStringLiteral("jmm");
const QString daySkeleton = QStringLiteral("EEEdMMM");
const QString abbreviatedDateSkeleton = QStringLiteral("yMMMd");
const QString completeDateSkeleton = QStringLiteral("yMMMMEEEEd");
const QString weekdaySkeleton = QStringLiteral("EEEE");
const QString defaultGoogleHost = QStringLiteral("calendar.google.com");

// Seconds from 1970 to 1 January 2001 00:00:00 UTC.
constexpr double referenceDateOffset = 978307200.0;

bool isPastDay(const QDateTime &day, const AgendaContext &context)
{
    return context.calendar.startOfDay(day) < context.calendar.startOfDay(context.now);
}

bool localGranted(const AgendaContext &context)
{
    return context.local.access() == CalendarService::Access::granted;
}

bool googleConnected(const AgendaContext &context)
{
    return context.google.state().kind == GoogleCalendarService::State::Kind::connected;
}

QString shortTime(const QDateTime &instant, const Support::Calendar &calendar, const QString &localeName)
{
    return calendar.format(instant, timeSkeleton, localeName);
}

} // namespace

const QDateTime &Row::start() const
{
    return isEvent() ? event().start : gap().start;
}

QString Row::id() const
{
    return isEvent() ? QStringLiteral("e-") + event().id : QStringLiteral("f-") + Support::secondsText(gap().start);
}

QString durationLabel(double seconds)
{
    qint64 minutes = seconds > 0 ? qint64(seconds / 60) : 0;
    if (minutes < 60)
        return QStringLiteral("%1m").arg(minutes);
    const qint64 hours = minutes / 60;
    minutes %= 60;
    if (minutes == 0)
        return QStringLiteral("%1h").arg(hours);
    return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}

QString timeRange(const QDateTime &start, const QDateTime &end, const Support::Calendar &calendar,
                  const QString &localeName)
{
    return shortTime(start, calendar, localeName) + QStringLiteral(" \u2013 ") + shortTime(end, calendar, localeName);
}

QString dayLabel(const QDateTime &day, const AgendaContext &context)
{
    const QString formatted = context.calendar.format(day, daySkeleton, context.localeName);
    if (context.calendar.isSameDay(day, context.now))
        return Wording::todayPrefix + formatted;
    const auto tomorrow = context.calendar.addingDays(context.now, 1);
    if (tomorrow && context.calendar.isSameDay(day, *tomorrow))
        return Wording::tomorrowPrefix + formatted;
    return formatted;
}

QString totalFreeLabel(const std::vector<TimeSlot> &gaps)
{
    double total = 0;
    for (const TimeSlot &gap : gaps)
        total += gap.duration();
    return durationLabel(total) + Wording::freeSuffix;
}

std::vector<DayEvent> sampleEvents(const QDateTime &day, const AgendaContext &context)
{
    if (Support::isWeekend(day, context.calendar, context.localeName))
        return {};
    const QDateTime midnight = context.calendar.startOfDay(day);
    std::vector<DayEvent> events;
    auto add = [&](int hour, qint64 seconds, const QString &title, std::optional<QString> location) {
        const auto start = context.calendar.addingMinutes(midnight, qint64(hour) * 60);
        if (!start)
            return;
        DayEvent e;
        e.id = sampleIDPrefix + Support::secondsText(*start);
        e.title = title;
        e.start = *start;
        e.end = start->addSecs(seconds);
        e.hasLocation = location.has_value();
        e.calendarName = Wording::sampleCalendar;
        e.location = std::move(location);
        events.push_back(std::move(e));
    };
    add(9, 1800, Wording::sampleCheckIn, std::nullopt);
    add(14, 3600, Wording::sampleReview, Wording::sampleRoom);
    return events;
}

std::vector<DayEvent> googleEvents(const QDateTime &day, const AgendaContext &context)
{
    if (!googleConnected(context))
        return {};
    const auto dayEnd = context.calendar.addingDays(day, 1);
    if (!dayEnd)
        return {};
    std::vector<DayEvent> events;
    for (const DateInterval &busy : context.google.busy()) {
        if (!(busy.start < *dayEnd && busy.end > day) || busy.end <= busy.start)
            continue;
        DayEvent e;
        e.id = googleBusyIDPrefix + Support::secondsText(busy.start) + QLatin1Char('-') + Support::secondsText(busy.end);
        e.title = Wording::googleBusyTitle;
        e.start = busy.start;
        e.end = busy.end;
        e.calendarName = Wording::googleBusyCalendar;
        events.push_back(std::move(e));
    }
    return events;
}

std::vector<DayEvent> deduped(const std::vector<DayEvent> &events)
{
    // Copies share the title and both times; two holds of different cards
    // are never copies, however alike (titles are cut short).
    auto distinctCards = [](const DayEvent &a, const DayEvent &b) {
        return a.cardID && b.cardID && *a.cardID != *b.cardID;
    };
    std::unordered_map<QString, std::vector<size_t>> index;
    std::vector<DayEvent> kept;
    kept.reserve(events.size());
    for (const DayEvent &event : events) {
        const QString key = event.title + QLatin1Char('|') + Support::secondsText(event.start) + QLatin1Char('|')
            + Support::secondsText(event.end);
        std::vector<size_t> &copies = index[key];
        const auto same = std::find_if(copies.begin(), copies.end(),
                                       [&](size_t i) { return !distinctCards(kept[i], event); });
        if (same == copies.end()) {
            copies.push_back(kept.size());
            kept.push_back(event);
        } else if (!kept[*same].isOurs && event.isOurs) {
            kept[*same] = event;
        }
    }
    return kept;
}

std::vector<TimeSlot> freeGaps(const QDateTime &day, const AgendaContext &context)
{
    if (isPastDay(day, context))
        return {};
    const Support::Calendar &calendar = context.calendar;
    const QDateTime midnight = calendar.startOfDay(day);
    // Elapsed minutes from midnight, the way the resolver counts working
    // hours, so both agree on a day that changes its clocks.
    const auto opening = calendar.addingMinutes(midnight, openMinute);
    const auto closing = calendar.addingMinutes(midnight, closeMinute);
    if (!opening || !closing)
        return {};
    const bool isToday = calendar.isSameDay(day, context.now);
    const QDateTime windowStart = isToday ? std::max(context.now, *opening) : *opening;
    if (windowStart >= *closing)
        return {};

    std::vector<BusyInterval> busy;
    if (context.sampleWeek) {
        for (const DayEvent &e : sampleEvents(day, context))
            busy.push_back(BusyInterval{e.start, e.end, std::nullopt, false});
    } else {
        if (localGranted(context) && !context.local.canOfferAvailability(windowStart, *closing))
            return {};
        if (!context.google.canOfferAvailability(windowStart, *closing))
            return {};
        busy = context.local.busyIntervals(windowStart, *closing);
        for (BusyInterval &b : context.google.busyIntervals(windowStart, *closing))
            busy.push_back(std::move(b));
    }

    static const auto travel = std::make_shared<const NoTravel>();
    const SlotResolver resolver(travel);
    const SlotResolver::Query query(DateInterval(windowStart, *closing), minimumGapSeconds, std::nullopt,
                                    calendar.timeZoneId());
    const SchedulingConstraints constraints(WorkingHours::everyDay(openMinute, closeMinute), {}, minimumGapSeconds,
                                            bufferSeconds);
    return resolver.resolve(query, busy, constraints);
}

std::vector<Row> rows(const std::vector<DayEvent> &timed, const std::vector<TimeSlot> &gaps)
{
    std::vector<Row> out;
    out.reserve(timed.size() + gaps.size());
    for (const DayEvent &e : timed)
        out.push_back(Row{e});
    for (const TimeSlot &g : gaps)
        out.push_back(Row{g});
    std::stable_sort(out.begin(), out.end(), [](const Row &a, const Row &b) { return a.start() < b.start(); });
    return out;
}

DaySection daySection(const QDateTime &day, const AgendaContext &context)
{
    DaySection section;
    section.day = day;
    section.isToday = context.calendar.isSameDay(day, context.now);
    section.isPast = isPastDay(day, context);
    section.label = dayLabel(day, context);

    std::vector<DayEvent> events;
    if (context.sampleWeek) {
        events = sampleEvents(day, context);
    } else {
        std::vector<DayEvent> all = context.local.eventsOn(day);
        for (DayEvent &e : googleEvents(day, context))
            all.push_back(std::move(e));
        events = deduped(all);
    }
    std::stable_sort(events.begin(), events.end(), [](const DayEvent &a, const DayEvent &b) { return a.start < b.start; });
    std::vector<DayEvent> timed;
    for (DayEvent &e : events)
        (e.isAllDay ? section.allDay : timed).push_back(std::move(e));

    section.gaps = freeGaps(day, context);
    if (!section.gaps.empty())
        section.freeLabel = totalFreeLabel(section.gaps);
    section.rows = rows(timed, section.gaps);

    if (section.rows.empty() && section.allDay.empty()) {
        const QDateTime dayEnd = context.calendar.addingDays(day, 1).value_or(day);
        const bool known = context.sampleWeek
            || ((!localGranted(context) || context.local.canOfferAvailability(day, dayEnd))
                && context.google.canOfferAvailability(day, dayEnd));
        section.emptyText = !known ? Wording::dataUnavailable
                                   : (section.isPast ? Wording::nothingWasOn : Wording::nothingOn);
    }
    return section;
}

QString availabilityNotice(QString error)
{
    if (error.endsWith(QLatin1Char('.')))
        error.chop(1);
    return error + Wording::availabilityHidden;
}

std::optional<Insight> insight(const std::vector<QDateTime> &days, const AgendaContext &context)
{
    if (!localGranted(context))
        return std::nullopt;
    const QDateTime today = context.calendar.startOfDay(context.now);
    std::optional<QDateTime> chosen;
    double biggest = 0;
    for (const QDateTime &day : days) {
        if (context.calendar.startOfDay(day) < today)
            continue;
        double longest = 0;
        for (const TimeSlot &gap : freeGaps(day, context))
            longest = std::max(longest, gap.duration());
        if (!chosen || longest > biggest) {
            chosen = day;
            biggest = longest;
        }
    }
    if (!chosen || biggest < insightMinimumSeconds)
        return std::nullopt;
    return Insight{QStringLiteral("sparkles"),
                   context.calendar.format(*chosen, weekdaySkeleton, context.localeName) + Wording::biggestGap
                       + durationLabel(biggest),
                   false};
}

std::optional<QUuid> linkedCard(const DayEvent &event)
{
    return event.isOurs ? event.cardID : std::nullopt;
}

EventRowLook eventRowLook(const DayEvent &event, bool dimmed, const Support::Calendar &calendar,
                          const QString &localeName)
{
    EventRowLook look;
    const bool linked = linkedCard(event).has_value();
    look.time = shortTime(event.start, calendar, localeName);
    look.title = event.title;
    look.semibold = event.isOurs;
    look.dimmed = dimmed;
    if (event.isOurs)
        look.subtitle = linked ? Wording::holdWithCard : Wording::hold;
    look.duration = durationLabel(event.start.msecsTo(event.end) / 1000.0);
    look.holdTint = event.isOurs;
    look.holdChevron = linked;
    look.tooltip = linked ? Wording::openThisCard : Wording::viewEventDetails;
    QStringList parts{look.time, look.title};
    if (look.subtitle)
        parts << *look.subtitle;
    parts << look.duration;
    look.accessibleText = parts.join(QStringLiteral(", "));
    return look;
}

FreeRowLook freeRowLook(const TimeSlot &gap, const Support::Calendar &calendar, const QString &localeName)
{
    FreeRowLook look;
    look.range = timeRange(gap.start, gap.end, calendar, localeName);
    look.freeText = durationLabel(gap.duration()) + Wording::freeSuffix;
    look.action = Wording::crayonInACard;
    look.accessibleText = QStringList{look.range, look.freeText, look.action}.join(QStringLiteral(", "));
    return look;
}

EventKind eventKind(const DayEvent &event)
{
    if (event.id.startsWith(sampleIDPrefix))
        return EventKind::sample;
    if (event.id.startsWith(googleBusyIDPrefix))
        return EventKind::googleBusy;
    return EventKind::local;
}

QString calshowAddress(const QDateTime &start)
{
    return QStringLiteral("calshow:")
        + Support::secondsText(double(start.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset);
}

std::optional<QUrl> googleCalendarAddress(const QString &host)
{
    static const QRegularExpression bareHost(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                                                            "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    if (!bareHost.match(host).hasMatch())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host, QUrl::StrictMode);
    url.setPath(QStringLiteral("/calendar/u/0/r"));
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString googleCalendarWebHost()
{
    const QJsonValue value = AppConfig::information().value(QStringLiteral("APPGoogleCalendarWebHost"));
    return value.isString() && !value.toString().isEmpty() ? value.toString() : defaultGoogleHost;
}

std::optional<QUrl> eventLink(const DayEvent &event)
{
    if (!event.eventURL)
        return std::nullopt;
    const QString scheme = event.eventURL->scheme();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        return event.eventURL;
    return std::nullopt;
}

EventDetail eventDetail(const DayEvent &event, bool openFailed, bool canOpenDay, const Support::Calendar &calendar,
                        const QString &localeName)
{
    EventDetail detail;
    const EventKind kind = eventKind(event);
    detail.title = event.title;
    detail.dateLine = calendar.format(event.start, completeDateSkeleton, localeName);
    detail.timeLine = event.isAllDay ? Wording::allDay : timeRange(event.start, event.end, calendar, localeName);
    detail.calendarLine = event.calendarName;
    if (event.location && !event.location->isEmpty())
        detail.locationLine = event.location;
    if (kind != EventKind::sample) {
        if (kind == EventKind::googleBusy)
            detail.openTitle = Wording::openGoogleCalendar;
        else if (canOpenDay)
            detail.openTitle = Wording::showDayInCalendar;
        detail.link = eventLink(event);
        detail.hasActionRow = detail.openTitle || detail.link;
    }
    if (kind == EventKind::sample)
        detail.footnote = Wording::sampleFootnote;
    else if (openFailed)
        detail.footnote = Wording::openFailedFootnote;
    else
        detail.footnote = Wording::usualFootnote;
    return detail;
}

std::optional<QUrl> openAddress(const DayEvent &event, const QString &googleHost)
{
    if (eventKind(event) == EventKind::googleBusy)
        return googleCalendarAddress(googleHost);
    const QUrl url(calshowAddress(event.start), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

Cards::DueDate dueDate(const TimeSlot &gap, const Support::Calendar &calendar)
{
    const Support::DateParts p = calendar.parts(gap.start);
    Cards::DueDate due;
    due.date = QString::asprintf("%04d-%02d-%02d", p.year, p.month, p.day);
    due.time = QString::asprintf("%02d:%02d", p.hour, p.minute);
    due.timeZone = calendar.timeZoneId();
    return due;
}

QList<Cards::Card> offeredCards(const QList<Cards::Card> &cards)
{
    QList<Cards::Card> open;
    for (const Cards::Card &card : cards)
        if (card.isOpen())
            open.append(card);
    return open;
}

GapBody gapBody(bool sampleWeek, bool localAccessGranted, const QList<Cards::Card> &offered)
{
    if (sampleWeek)
        return GapBody::sample;
    if (!localAccessGranted)
        return GapBody::connect;
    return offered.isEmpty() ? GapBody::noCards : GapBody::cards;
}

QString slotLine(const TimeSlot &gap, const Support::Calendar &calendar, const QString &localeName)
{
    return calendar.format(gap.start, abbreviatedDateSkeleton, localeName) + QStringLiteral(" \u00B7 ")
        + timeRange(gap.start, gap.end, calendar, localeName);
}

} // namespace Week
