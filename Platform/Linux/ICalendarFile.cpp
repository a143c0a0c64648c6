#include "ICalendarFile.h"

#include <libical/ical.h>

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <limits>
#include <map>

namespace Platform {

namespace {

// Wall time to instant in one zone, as Support::Calendar::date answers it,
// but asking the calendar only for the local midnights of each day: on a day
// of exactly 24 hours the offset cannot change, so a wall time is its
// midnight plus the time of day. Days with a transition go to the calendar.
class DayClock {
public:
    explicit DayClock(const QString &zone) : m_calendar(zone) {}

    static std::shared_ptr<DayClock> forZone(const QString &zone)
    {
        static QMutex mutex;
        static QHash<QString, std::shared_ptr<DayClock>> clocks;
        QMutexLocker lock(&mutex);
        auto &clock = clocks[zone];
        if (!clock)
            clock = std::make_shared<DayClock>(zone);
        return clock;
    }

    std::optional<QDateTime> at(int y, int mo, int d, int h, int mi, int s)
    {
        const QDate date(y, mo, d);
        if (date.isValid() && h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60) {
            const qint64 day = date.toJulianDay();
            const auto start = midnight(day);
            const auto next = midnight(day + 1);
            if (start && next && start->secsTo(*next) == 86400)
                return start->addSecs(h * 3600 + mi * 60 + s);
        }
        QMutexLocker lock(&m_mutex);
        return m_calendar.date(y, mo, d, h, mi, s);
    }

private:
    std::optional<QDateTime> midnight(qint64 julianDay)
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_midnights.find(julianDay);
        if (it == m_midnights.end()) {
            const QDate date = QDate::fromJulianDay(julianDay);
            it = m_midnights.insert(julianDay, m_calendar.date(date.year(), date.month(), date.day()));
        }
        return it.value();
    }

    QMutex m_mutex;
    Support::Calendar m_calendar;
    QHash<qint64, std::optional<QDateTime>> m_midnights;
};

// A TZID resolved once per file.
struct Zone {
    enum Kind { Floating, Utc, Iana, Ical } kind = Floating;
    QString ianaId;
    std::shared_ptr<DayClock> clock;           // Iana
    std::shared_ptr<icaltimezone> ical;        // Ical: a copy of the file's VTIMEZONE
};

// A DTSTART-like value: the wall-clock fields as written and their zone.
struct Time {
    icaltimetype wall = icaltime_null_time();
    std::shared_ptr<const Zone> zone; // null: floating
    bool isDate() const { return wall.is_date != 0; }
};

// A duration in seconds, computed in 64 bits (libical's own conversion is
// an int and overflows on long durations).
qint64 secondsOf(const icaldurationtype &d)
{
    const qint64 seconds = qint64(d.weeks) * 604800 + qint64(d.days) * 86400 + qint64(d.hours) * 3600
        + qint64(d.minutes) * 60 + qint64(d.seconds);
    return d.is_neg ? -seconds : seconds;
}

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

QString withLineFeeds(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

struct ComponentDeleter {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

ComponentPtr parse(const QByteArray &data, QString *error)
{
    icalerror_set_errors_are_fatal(0);
    icalcomponent *root = icalparser_parse_string(data.constData());
    if (!root) {
        if (error)
            *error = QStringLiteral("not iCalendar data");
        return {};
    }
    const icalcomponent_kind kind = icalcomponent_isa(root);
    if (kind != ICAL_VCALENDAR_COMPONENT) {
        icalcomponent_free(root);
        if (error)
            *error = QStringLiteral("no calendar object in the file");
        return {};
    }
    return ComponentPtr(root);
}

QByteArray serialize(icalcomponent *root)
{
    char *out = icalcomponent_as_ical_string_r(root);
    QByteArray bytes(out);
    free(out);
    return bytes;
}

std::vector<icalcomponent *> children(icalcomponent *parent, icalcomponent_kind kind)
{
    std::vector<icalcomponent *> out;
    for (icalcomponent *c = icalcomponent_get_first_component(parent, kind); c;
         c = icalcomponent_get_next_component(parent, kind))
        out.push_back(c);
    return out;
}

std::vector<icalproperty *> properties(icalcomponent *comp, icalproperty_kind kind)
{
    std::vector<icalproperty *> out;
    for (icalproperty *p = icalcomponent_get_first_property(comp, kind); p;
         p = icalcomponent_get_next_property(comp, kind))
        out.push_back(p);
    return out;
}

void removeProperties(icalcomponent *comp, icalproperty_kind kind)
{
    for (icalproperty *p : properties(comp, kind)) {
        icalcomponent_remove_property(comp, p);
        icalproperty_free(p);
    }
}

QString tzidOf(icalproperty *prop)
{
    icalparameter *param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
    return param ? text(icalparameter_get_tzid(param)) : QString();
}

// The series' key: its UID, or a unique key for a component without one.
QString uidKey(icalcomponent *event, int index)
{
    const char *uid = icalcomponent_get_uid(event);
    if (uid && *uid)
        return QString::fromUtf8(uid);
    return QStringLiteral("\x01no-uid-%1").arg(index);
}

icalproperty *recurrenceIdProperty(icalcomponent *event)
{
    return icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
}

// Resolves the TZIDs of one file.
class ZoneResolver {
public:
    explicit ZoneResolver(icalcomponent *root) : m_root(root) {}

    std::shared_ptr<const Zone> zoneFor(const QString &tzid)
    {
        if (tzid.isEmpty())
            return nullptr;
        auto it = m_cache.find(tzid);
        if (it != m_cache.end())
            return it.value();
        auto zone = std::make_shared<Zone>();
        const QString iana = ianaName(tzid);
        if (!iana.isEmpty()) {
            zone->kind = iana == QLatin1String("UTC") ? Zone::Utc : Zone::Iana;
            zone->ianaId = iana;
            zone->clock = DayClock::forZone(iana);
        } else if (icaltimezone *fileZone = m_root ? icalcomponent_get_timezone(m_root, tzid.toUtf8().constData())
                                                    : nullptr) {
            icaltimezone *copy = icaltimezone_new();
            if (copy && icaltimezone_set_component(copy, icalcomponent_new_clone(icaltimezone_get_component(fileZone)))) {
                zone->kind = Zone::Ical;
                zone->ical = std::shared_ptr<icaltimezone>(copy, [](icaltimezone *z) { icaltimezone_free(z, 1); });
            } else if (copy) {
                icaltimezone_free(copy, 1);
            }
        }
        std::shared_ptr<const Zone> result = zone->kind == Zone::Floating ? nullptr : std::move(zone);
        m_cache.insert(tzid, result);
        return result;
    }

    // "Europe/Berlin", also behind the path prefixes some programs put in
    // front ("/freeassociation.sourceforge.net/Europe/Berlin").
    static QString ianaName(const QString &tzid)
    {
        QString candidate = tzid.trimmed();
        if (candidate.isEmpty())
            return {};
        if (candidate == QLatin1String("Z") || candidate == QLatin1String("UTC") || candidate == QLatin1String("Etc/UTC"))
            return QStringLiteral("UTC");
        if (!candidate.startsWith(QLatin1Char('/')) && candidate.contains(QLatin1Char('/'))
            && Support::Calendar::isKnownZone(candidate))
            return candidate;
        if (candidate.startsWith(QLatin1Char('/'))) {
            const QStringList parts = candidate.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            for (qsizetype i = 1; i < parts.size(); ++i) {
                const QString tail = parts.mid(i).join(QLatin1Char('/'));
                if (tail.contains(QLatin1Char('/')) && Support::Calendar::isKnownZone(tail))
                    return tail;
            }
        }
        return {};
    }

private:
    icalcomponent *m_root;
    QHash<QString, std::shared_ptr<const Zone>> m_cache;
};

Time timeOf(icalproperty *prop, icaltimetype value, ZoneResolver &zones)
{
    Time t;
    t.wall = value;
    t.wall.zone = nullptr;
    if (icaltime_is_utc(value)) {
        static const auto utc = [] {
            auto z = std::make_shared<Zone>();
            z->kind = Zone::Utc;
            return std::shared_ptr<const Zone>(z);
        }();
        t.zone = utc;
    } else if (!value.is_date) {
        t.zone = zones.zoneFor(tzidOf(prop));
    }
    return t;
}

QDate dateOf(const icaltimetype &w)
{
    return QDate(w.year, w.month, w.day);
}

std::optional<QDateTime> instantOf(const Time &t, const Support::Calendar &local)
{
    const icaltimetype &w = t.wall;
    if (icaltime_is_null_time(w))
        return std::nullopt;
    if (w.is_date)
        return DayClock::forZone(local.timeZoneId())->at(w.year, w.month, w.day, 0, 0, 0);
    const Zone *z = t.zone.get();
    if (z && z->kind == Zone::Utc) {
        const QDate d = dateOf(w);
        if (!d.isValid())
            return std::nullopt;
        return QDateTime(d, QTime(0, 0), Qt::UTC).addSecs(w.hour * 3600 + w.minute * 60 + w.second);
    }
    if (z && z->kind == Zone::Iana)
        return z->clock->at(w.year, w.month, w.day, w.hour, w.minute, w.second);
    if (z && z->kind == Zone::Ical) {
        icaltimetype tt = w;
        tt.zone = nullptr;
        return QDateTime::fromSecsSinceEpoch(qint64(icaltime_as_timet_with_zone(tt, z->ical.get())), Qt::UTC);
    }
    return DayClock::forZone(local.timeZoneId())->at(w.year, w.month, w.day, w.hour, w.minute, w.second);
}

// Writes `value` as `count` decimal digits (value >= 0).
void putDigits(char16_t *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = char16_t(u'0' + value % 10);
}

QString recurrenceText(const QDate &date)
{
    if (date.year() < 0 || date.year() > 9999)
        return QString::asprintf("%04d%02d%02d", date.year(), date.month(), date.day());
    QString text(8, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    putDigits(out, date.year(), 4);
    putDigits(out + 4, date.month(), 2);
    putDigits(out + 6, date.day(), 2);
    return text;
}

QString recurrenceText(const QDateTime &instant)
{
    const QDateTime t = instant.toUTC();
    const QTime time = t.time();
    QString text = recurrenceText(t.date());
    const qsizetype at = text.size();
    text.resize(at + 8);
    char16_t *out = reinterpret_cast<char16_t *>(text.data()) + at;
    out[0] = u'T';
    putDigits(out + 1, time.hour(), 2);
    putDigits(out + 3, time.minute(), 2);
    putDigits(out + 5, time.second(), 2);
    out[7] = u'Z';
    return text;
}

// The recurrence id of an occurrence: its date for date values, else its UTC instant.
QString recurrenceKey(const Time &t, const QDateTime &instant)
{
    return t.isDate() ? recurrenceText(dateOf(t.wall)) : recurrenceText(instant);
}

std::optional<QString> recurrenceKey(const Time &t, const Support::Calendar &local)
{
    const auto instant = instantOf(t, local);
    if (!instant)
        return std::nullopt;
    return recurrenceKey(t, *instant);
}

struct Fields {
    std::optional<QString> title;
    std::optional<QString> location;
    std::optional<QString> notes;
    std::optional<QUrl> url;
    EventAvailability availability = EventAvailability::Busy;
    QList<int> alarmOffsets;
    QString timeZone;
};

// One VEVENT: its fields, start and length.
struct Component {
    Fields fields;
    Time start;
    bool hasEnd = false;
    Time end;
    std::optional<qint64> durationSeconds; // DURATION, when there is no DTEND
    std::optional<QString> recurrenceId; // overrides only
};

std::optional<QString> optionalText(icalcomponent *comp, icalproperty_kind kind)
{
    icalproperty *p = icalcomponent_get_first_property(comp, kind);
    if (!p)
        return std::nullopt;
    switch (kind) {
    case ICAL_SUMMARY_PROPERTY:
        return withLineFeeds(text(icalproperty_get_summary(p)));
    case ICAL_LOCATION_PROPERTY:
        return withLineFeeds(text(icalproperty_get_location(p)));
    case ICAL_DESCRIPTION_PROPERTY:
        return withLineFeeds(text(icalproperty_get_description(p)));
    default:
        return std::nullopt;
    }
}

// Relative alarm offsets from the start; triggers related to the end are
// moved by the event's length; absolute triggers are left out.
// Offsets that don't fit an int are left out.
QList<int> relativeAlarms(icalcomponent *event, qint64 lengthSeconds)
{
    QList<int> out;
    for (icalcomponent *alarm : children(event, ICAL_VALARM_COMPONENT)) {
        icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        if (!icaltime_is_null_time(t.time))
            continue;
        qint64 offset = secondsOf(t.duration);
        icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
            offset += lengthSeconds;
        if (offset < std::numeric_limits<int>::min() || offset > std::numeric_limits<int>::max())
            continue;
        out.append(int(offset));
    }
    return out;
}

EventAvailability availabilityOf(icalcomponent *event)
{
    if (icalproperty *status = icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY);
        status && icalproperty_get_status(status) == ICAL_STATUS_TENTATIVE)
        return EventAvailability::Tentative;
    if (icalproperty *transp = icalcomponent_get_first_property(event, ICAL_TRANSP_PROPERTY);
        transp && icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT)
        return EventAvailability::Free;
    return EventAvailability::Busy;
}

// A VEVENT as the fields we use; nullopt when it has no usable start, and
// then *damaged when it is something we can't read (a recurrence id that
// isn't a real date or time), as opposed to something to pass over.
std::optional<Component> readComponent(icalcomponent *event, ZoneResolver &zones, const Support::Calendar &local,
                                       bool *damaged)
{
    icalproperty *dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart)
        return std::nullopt;
    Component c;
    c.start = timeOf(dtstart, icalproperty_get_dtstart(dtstart), zones);
    if (icaltime_is_null_time(c.start.wall))
        return std::nullopt;
    if (icalproperty *dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        c.end = timeOf(dtend, icalproperty_get_dtend(dtend), zones);
        c.hasEnd = !icaltime_is_null_time(c.end.wall);
    } else if (icalproperty *duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        c.durationSeconds = secondsOf(icalproperty_get_duration(duration));
    }
    if (icalproperty *rid = recurrenceIdProperty(event)) {
        // An instance whose recurrence id names no real date can't be told
        // apart from others or found again: it is left out and the file
        // reported.
        const Time recurrence = timeOf(rid, icalproperty_get_recurrenceid(rid), zones);
        const icaltimetype &w = recurrence.wall;
        const bool realTime = dateOf(w).isValid()
            && (w.is_date || QTime::isValid(w.hour, w.minute, w.second));
        c.recurrenceId = realTime ? recurrenceKey(recurrence, local) : std::nullopt;
        if (!c.recurrenceId) {
            *damaged = true;
            return std::nullopt;
        }
    }

    Fields &f = c.fields;
    f.title = optionalText(event, ICAL_SUMMARY_PROPERTY);
    f.location = optionalText(event, ICAL_LOCATION_PROPERTY);
    f.notes = optionalText(event, ICAL_DESCRIPTION_PROPERTY);
    if (icalproperty *url = icalcomponent_get_first_property(event, ICAL_URL_PROPERTY)) {
        const QUrl parsed(text(icalproperty_get_url(url)), QUrl::StrictMode);
        if (parsed.isValid() && !parsed.isEmpty())
            f.url = parsed;
    }
    f.availability = availabilityOf(event);
    if (c.start.zone && c.start.zone->kind == Zone::Iana)
        f.timeZone = c.start.zone->ianaId;
    return c;
}

} // namespace

struct ICalendarFile::Series {
    std::optional<Component> master;
    std::vector<icalrecurrencetype> rules;
    std::vector<Time> extraDates;    // RDATE
    QSet<QString> excluded;          // EXDATE keys
    QSet<QDate> excludedDays;        // EXDATE dates of a timed series
    std::vector<Component> overrides;
    bool recurring() const { return !rules.empty() || !extraDates.empty(); }
};

namespace {

using Series = ICalendarFile::Series;

// The instant span of one component; all-day spans run from the local
// midnight of the first day to the local midnight after the last.
struct Span {
    QDateTime start;
    QDateTime end;
};

// Length of a component: exact seconds for timed events, whole days for
// all-day events.
struct Length {
    qint64 seconds = 0;
    qint64 days = 0;
};

Length lengthOf(const Component &c, const Support::Calendar &local)
{
    Length len;
    if (c.start.isDate()) {
        len.days = 1;
        if (c.hasEnd && c.end.isDate()) {
            len.days = std::max<qint64>(dateOf(c.start.wall).daysTo(dateOf(c.end.wall)), 1);
        } else if (c.durationSeconds) {
            len.days = std::max<qint64>(*c.durationSeconds / 86400, 1);
        }
        return len;
    }
    if (c.hasEnd) {
        const auto s = instantOf(c.start, local);
        const auto e = instantOf(c.end, local);
        if (s && e)
            len.seconds = std::max<qint64>(s->secsTo(*e), 0);
    } else if (c.durationSeconds) {
        len.seconds = std::max<qint64>(*c.durationSeconds, 0);
    }
    return len;
}

// The span of an occurrence whose start instant is known.
std::optional<Span> spanFrom(const Time &start, const QDateTime &instant, const Length &len,
                             const Support::Calendar &local)
{
    if (start.isDate()) {
        const QDate after = dateOf(start.wall).addDays(len.days);
        const auto e = DayClock::forZone(local.timeZoneId())->at(after.year(), after.month(), after.day(), 0, 0, 0);
        if (!e)
            return std::nullopt;
        return Span{instant, *e};
    }
    return Span{instant, instant.addSecs(len.seconds)};
}

std::optional<Span> spanAt(const Time &start, const Length &len, const Support::Calendar &local)
{
    const auto s = instantOf(start, local);
    if (!s)
        return std::nullopt;
    return spanFrom(start, *s, len, local);
}

bool overlaps(const Span &span, const QDateTime &from, const QDateTime &to)
{
    if (span.start == span.end)
        return span.start >= from && span.start < to;
    return span.end > from && span.start < to;
}

CalendarEvent eventFrom(const Component &c, const Span &span, const QString &identifier, bool recurring,
                        const ICalendarFile::Context &context)
{
    CalendarEvent e;
    e.identifier = identifier;
    e.calendarIdentifier = context.calendarIdentifier;
    e.title = c.fields.title;
    e.start = span.start;
    e.end = span.end;
    e.isAllDay = c.start.isDate();
    e.timeZone = c.fields.timeZone;
    e.availability = c.fields.availability;
    e.location = c.fields.location;
    e.notes = c.fields.notes;
    e.url = c.fields.url;
    e.alarmOffsets = c.fields.alarmOffsets;
    e.isRecurring = recurring;
    return e;
}

struct Occurrence {
    Time time;
    QDateTime start;
};

// What one expansion may still spend; `exhausted` once it ran out.
struct Allowance {
    qint64 steps = 0;
    qint64 occurrences = 0;
    bool exhausted = false;

    bool step()
    {
        if (steps <= 0) {
            exhausted = true;
            return false;
        }
        --steps;
        return true;
    }
    bool occurrence()
    {
        if (occurrences <= 0) {
            exhausted = true;
            return false;
        }
        --occurrences;
        return true;
    }
};

// Every occurrence of a series' rules and extra dates that may overlap
// [from, to), keyed by recurrence id.
std::map<QString, Occurrence> occurrences(const Series &s, const Length &len, const QDateTime &from,
                                          const QDateTime &to, const Support::Calendar &local, Allowance &allowance)
{
    std::map<QString, Occurrence> out;
    const Component &m = *s.master;
    const qint64 reach = len.seconds + len.days * 86400 + 2 * 86400; // how far before `from` an occurrence may start
    auto consider = [&](const Time &t, const QDateTime &instant) {
        if (instant < to && instant.secsTo(from) <= reach && allowance.occurrence())
            out.emplace(recurrenceKey(t, instant), Occurrence{t, instant});
    };
    if (const auto first = instantOf(m.start, local))
        consider(m.start, *first); // DTSTART is always the first occurrence
    for (const icalrecurrencetype &rule : s.rules) {
        icaltimetype dtstart = m.start.wall;
        dtstart.zone = nullptr;
        icalrecur_iterator *it = icalrecur_iterator_new(rule, dtstart);
        if (!it)
            continue;
        while (!allowance.exhausted && allowance.step()) {
            const icaltimetype next = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(next))
                break;
            Time t{next, m.start.zone};
            t.wall.zone = nullptr;
            const auto instant = instantOf(t, local);
            if (!instant)
                continue;
            if (*instant >= to)
                break;
            consider(t, *instant);
        }
        icalrecur_iterator_free(it);
    }
    for (const Time &t : s.extraDates)
        if (const auto instant = instantOf(t, local); instant && !allowance.exhausted)
            consider(t, *instant);
    return out;
}

bool isExcluded(const Series &s, const QString &key, const QDateTime &start, const Support::Calendar &local)
{
    if (s.excluded.contains(key))
        return true;
    if (!s.excludedDays.isEmpty()) {
        const Support::DateParts p = local.parts(start);
        return s.excludedDays.contains(QDate(p.year, p.month, p.day));
    }
    return false;
}

void expandSeries(const Series &s, const QString &base, const QDateTime &from, const QDateTime &to,
                  const ICalendarFile::Context &context, QList<CalendarEvent> &out, Allowance &allowance)
{
    const Support::Calendar &local = context.local;
    QHash<QString, const Component *> overrideByKey;
    for (const Component &o : s.overrides)
        if (o.recurrenceId)
            overrideByKey.insert(*o.recurrenceId, &o);

    if (s.master && !s.recurring()) {
        const auto span = spanAt(s.master->start, lengthOf(*s.master, local), local);
        if (span && overlaps(*span, from, to))
            out.append(eventFrom(*s.master, *span, base, false, context));
    } else if (s.master) {
        const Length len = lengthOf(*s.master, local);
        for (const auto &[key, occurrence] : occurrences(s, len, from, to, local, allowance)) {
            if (overrideByKey.contains(key) || isExcluded(s, key, occurrence.start, local))
                continue;
            const auto span = spanFrom(occurrence.time, occurrence.start, len, local);
            if (span && overlaps(*span, from, to))
                out.append(eventFrom(*s.master, *span, base + QLatin1Char('/') + key, true, context));
        }
    }
    // Overridden instances stand on their own times, wherever they moved.
    for (const Component &o : s.overrides) {
        if (!o.recurrenceId || s.excluded.contains(*o.recurrenceId))
            continue;
        const auto span = spanAt(o.start, lengthOf(o, local), local);
        if (span && overlaps(*span, from, to))
            out.append(eventFrom(o, *span, base + QLatin1Char('/') + *o.recurrenceId, true, context));
    }
}

} // namespace

std::optional<ICalendarFile> ICalendarFile::read(const QByteArray &data, const Support::Calendar &local, QString *error)
{
    ComponentPtr root = parse(data, error);
    if (!root)
        return std::nullopt;
    ZoneResolver zones(root.get());
    ICalendarFile file;
    std::vector<QString> order;
    std::map<QString, std::shared_ptr<Series>> byUid;
    int index = 0;
    for (icalcomponent *event : children(root.get(), ICAL_VEVENT_COMPONENT)) {
        const QString key = uidKey(event, index++);
        auto &slot = byUid[key];
        if (!slot) {
            slot = std::make_shared<Series>();
            order.push_back(key);
        }
        Series &s = *slot;
        auto component = readComponent(event, zones, local, &file.m_damaged);
        if (!component)
            continue;
        const Length len = lengthOf(*component, local);
        component->fields.alarmOffsets = relativeAlarms(event, len.seconds + len.days * 86400);
        if (component->recurrenceId) {
            s.overrides.push_back(std::move(*component));
            continue;
        }
        if (s.master)
            continue; // a second master of the same UID: the first one stands
        s.master = std::move(*component);
        for (icalproperty *p : properties(event, ICAL_RRULE_PROPERTY))
            s.rules.push_back(icalproperty_get_rrule(p));
        for (icalproperty *p : properties(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
            const icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
            if (!icaltime_is_null_time(t))
                s.extraDates.push_back(timeOf(p, t, zones));
        }
        for (icalproperty *p : properties(event, ICAL_EXDATE_PROPERTY)) {
            const Time t = timeOf(p, icalproperty_get_exdate(p), zones);
            if (t.isDate() && !s.master->start.isDate())
                s.excludedDays.insert(dateOf(t.wall));
            else if (const auto key = recurrenceKey(t, local))
                s.excluded.insert(*key);
        }
    }
    for (const QString &key : order)
        file.m_series.push_back(byUid[key]);
    return file;
}

QList<CalendarEvent> ICalendarFile::events(const QDateTime &from, const QDateTime &to, const Context &context) const
{
    Budget own;
    return expand(from, to, context, own).events;
}

ICalendarFile::Expanded ICalendarFile::expand(const QDateTime &from, const QDateTime &to, const Context &context,
                                              Budget &window) const
{
    const bool fileBound = window.steps >= Budget::fileSteps && window.occurrences >= Budget::fileOccurrences;
    Allowance allowance{std::min(window.steps, Budget::fileSteps),
                        std::min(window.occurrences, Budget::fileOccurrences)};
    const Allowance granted = allowance;
    Expanded out;
    for (size_t i = 0; i < m_series.size() && !allowance.exhausted; ++i)
        expandSeries(*m_series[i], identifier(context.identifierBase, {int(i), {}}), from, to, context, out.events,
                     allowance);
    window.steps -= granted.steps - allowance.steps;
    window.occurrences -= granted.occurrences - allowance.occurrences;
    if (allowance.exhausted)
        out.expansion = fileBound ? Expansion::fileOverBudget : Expansion::windowOverBudget;
    return out;
}

std::optional<CalendarEvent> ICalendarFile::event(const EventRef &ref, const Context &context, bool *overBudget) const
{
    if (overBudget)
        *overBudget = false;
    if (ref.series < 0 || size_t(ref.series) >= m_series.size())
        return std::nullopt;
    const Series &s = *m_series[size_t(ref.series)];
    const QString base = identifier(context.identifierBase, {ref.series, {}});
    const Support::Calendar &local = context.local;
    if (ref.recurrence.isEmpty()) {
        if (!s.master)
            return std::nullopt;
        const auto span = spanAt(s.master->start, lengthOf(*s.master, local), local);
        if (!span)
            return std::nullopt;
        return eventFrom(*s.master, *span, base, s.recurring(), context);
    }
    for (const Component &o : s.overrides) {
        if (o.recurrenceId == ref.recurrence && !s.excluded.contains(ref.recurrence)) {
            const auto span = spanAt(o.start, lengthOf(o, local), local);
            if (!span)
                return std::nullopt;
            return eventFrom(o, *span, base + QLatin1Char('/') + ref.recurrence, true, context);
        }
    }
    if (!s.master || !s.recurring())
        return std::nullopt;
    // A generated instance: expand a moment around its original start.
    std::optional<QDateTime> at;
    if (ref.recurrence.size() == 8) {
        const QDate d = QDate::fromString(ref.recurrence, QStringLiteral("yyyyMMdd"));
        if (d.isValid())
            at = local.date(d.year(), d.month(), d.day());
    } else {
        QDateTime t = QDateTime::fromString(ref.recurrence, QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        if (t.isValid()) {
            t.setTimeSpec(Qt::UTC);
            at = t;
        }
    }
    if (!at)
        return std::nullopt;
    QList<CalendarEvent> found;
    Allowance allowance{Budget::fileSteps, Budget::fileOccurrences};
    expandSeries(s, base, *at, at->addSecs(1), context, found, allowance);
    const QString wanted = base + QLatin1Char('/') + ref.recurrence;
    for (const CalendarEvent &e : found)
        if (e.identifier == wanted)
            return e;
    if (overBudget)
        *overBudget = allowance.exhausted;
    return std::nullopt;
}

QString ICalendarFile::identifier(const QString &base, const EventRef &ref)
{
    QString id = base;
    if (ref.series > 0)
        id += QStringLiteral("/s%1").arg(ref.series);
    if (!ref.recurrence.isEmpty())
        id += QLatin1Char('/') + ref.recurrence;
    return id;
}

std::optional<ICalendarFile::EventRef> ICalendarFile::parseRef(const QStringList &segments)
{
    EventRef ref;
    qsizetype i = 0;
    if (i < segments.size() && segments[i].startsWith(QLatin1Char('s'))) {
        bool ok = false;
        const int n = segments[i].mid(1).toInt(&ok);
        if (!ok || n < 1 || segments[i] != QStringLiteral("s%1").arg(n))
            return std::nullopt;
        ref.series = n;
        ++i;
    }
    if (i < segments.size()) {
        const QString &r = segments[i];
        const bool isDate = r.size() == 8 && QDate::fromString(r, QStringLiteral("yyyyMMdd")).isValid();
        const bool isInstant = r.size() == 16
            && QDateTime::fromString(r, QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).isValid();
        if (!isDate && !isInstant)
            return std::nullopt;
        ref.recurrence = r;
        ++i;
    }
    if (i != segments.size())
        return std::nullopt;
    return ref;
}

// ---- writing ----

namespace {

icaltimetype utcTime(const QDateTime &instant)
{
    return icaltime_from_timet_with_zone(time_t(instant.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
}

icaltimetype dateValue(const QDate &d)
{
    icaltimetype t = icaltime_null_date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.is_date = 1;
    return t;
}

icaltimetype wallValue(const Support::DateParts &p)
{
    icaltimetype t = icaltime_null_time();
    t.year = p.year;
    t.month = p.month;
    t.day = p.day;
    t.hour = p.hour;
    t.minute = p.minute;
    t.second = p.second;
    return t;
}

QDate localDate(const QDateTime &instant, const Support::Calendar &local)
{
    const Support::DateParts p = local.parts(instant);
    return QDate(p.year, p.month, p.day);
}

// Adds a VTIMEZONE for an IANA zone unless the file has one; false when
// libical has no description of the zone.
bool ensureTimeZone(icalcomponent *root, const QString &iana)
{
    const QByteArray id = iana.toUtf8();
    for (icalcomponent *vtz : children(root, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty *p = icalcomponent_get_first_property(vtz, ICAL_TZID_PROPERTY);
        if (p && id == icalproperty_get_tzid(p))
            return true;
    }
    icaltimezone *builtin = icaltimezone_get_builtin_timezone(id.constData());
    if (!builtin)
        return false;
    icalcomponent *source = icaltimezone_get_component(builtin);
    if (!source)
        return false;
    icalcomponent *copy = icalcomponent_new_clone(source);
    removeProperties(copy, ICAL_TZID_PROPERTY);
    icalcomponent_add_property(copy, icalproperty_new_tzid(id.constData()));
    icalcomponent_add_component(root, copy);
    return true;
}

// The same instant in the form of the series' DTSTART (date, UTC, TZID or
// floating), for RECURRENCE-ID and EXDATE values.
icalproperty *inFormOf(icalproperty *dtstart, const Time &start, const QString &recurrence,
                       const Support::Calendar &local, icalproperty *(*make)(icaltimetype))
{
    if (recurrence.size() == 8) {
        const QDate d = QDate::fromString(recurrence, QStringLiteral("yyyyMMdd"));
        return make(dateValue(d));
    }
    QDateTime at = QDateTime::fromString(recurrence, QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    at.setTimeSpec(Qt::UTC);
    const Zone *z = start.zone.get();
    if (z && z->kind == Zone::Utc)
        return make(utcTime(at));
    if (z && z->kind == Zone::Iana) {
        icalproperty *p = make(wallValue(Support::Calendar(z->ianaId).parts(at)));
        icalproperty_add_parameter(p, icalparameter_new_tzid(z->ianaId.toUtf8().constData()));
        return p;
    }
    if (z && z->kind == Zone::Ical) {
        icaltimetype t = icaltime_from_timet_with_zone(time_t(at.toSecsSinceEpoch()), 0, z->ical.get());
        t.zone = nullptr;
        icalproperty *p = make(t);
        icalproperty_add_parameter(p, icalparameter_new_tzid(tzidOf(dtstart).toUtf8().constData()));
        return p;
    }
    return make(wallValue(local.parts(at)));
}

void setTimes(icalcomponent *root, icalcomponent *event, const CalendarEvent &e, const Support::Calendar &local)
{
    removeProperties(event, ICAL_DTSTART_PROPERTY);
    removeProperties(event, ICAL_DTEND_PROPERTY);
    removeProperties(event, ICAL_DURATION_PROPERTY);
    if (e.isAllDay) {
        const QDate first = localDate(e.start, local);
        QDate after = localDate(e.end, local);
        if (after <= first)
            after = first.addDays(1);
        icalcomponent_add_property(event, icalproperty_new_dtstart(dateValue(first)));
        icalcomponent_add_property(event, icalproperty_new_dtend(dateValue(after)));
        return;
    }
    const QString iana = ZoneResolver::ianaName(e.timeZone);
    if (!iana.isEmpty() && iana != QLatin1String("UTC") && ensureTimeZone(root, iana)) {
        const Support::Calendar zone(iana);
        const QByteArray tzid = iana.toUtf8();
        icalproperty *start = icalproperty_new_dtstart(wallValue(zone.parts(e.start)));
        icalproperty_add_parameter(start, icalparameter_new_tzid(tzid.constData()));
        icalproperty *end = icalproperty_new_dtend(wallValue(zone.parts(e.end)));
        icalproperty_add_parameter(end, icalparameter_new_tzid(tzid.constData()));
        icalcomponent_add_property(event, start);
        icalcomponent_add_property(event, end);
        return;
    }
    icalcomponent_add_property(event, icalproperty_new_dtstart(utcTime(e.start)));
    icalcomponent_add_property(event, icalproperty_new_dtend(utcTime(e.end)));
}

void setText(icalcomponent *event, icalproperty_kind kind, const std::optional<QString> &value,
             icalproperty *(*make)(const char *))
{
    removeProperties(event, kind);
    if (value)
        icalcomponent_add_property(event, make(value->toUtf8().constData()));
}

void setAvailability(icalcomponent *event, EventAvailability availability)
{
    icalproperty *status = icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY);
    const bool wasTentative = status && icalproperty_get_status(status) == ICAL_STATUS_TENTATIVE;
    removeProperties(event, ICAL_TRANSP_PROPERTY);
    if (availability == EventAvailability::Tentative) {
        removeProperties(event, ICAL_STATUS_PROPERTY);
        icalcomponent_add_property(event, icalproperty_new_status(ICAL_STATUS_TENTATIVE));
    } else if (wasTentative) {
        removeProperties(event, ICAL_STATUS_PROPERTY);
        icalcomponent_add_property(event, icalproperty_new_status(ICAL_STATUS_CONFIRMED));
    }
    icalcomponent_add_property(event, icalproperty_new_transp(availability == EventAvailability::Free
                                                                  ? ICAL_TRANSP_TRANSPARENT
                                                                  : ICAL_TRANSP_OPAQUE));
}

// Rewrites the relative alarms only when they differ from what the event
// holds, so alarms of other kinds and their details stay as they are.
void setAlarms(icalcomponent *event, const CalendarEvent &e)
{
    if (relativeAlarms(event, e.start.secsTo(e.end)) == e.alarmOffsets)
        return;
    for (icalcomponent *alarm : children(event, ICAL_VALARM_COMPONENT)) {
        icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (trigger && !icaltime_is_null_time(icalproperty_get_trigger(trigger).time))
            continue; // absolute: kept
        icalcomponent_remove_component(event, alarm);
        icalcomponent_free(alarm);
    }
    for (int offset : e.alarmOffsets) {
        icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_from_int(offset);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        const QByteArray description = e.title.value_or(QStringLiteral("Reminder")).toUtf8();
        icalcomponent_add_property(alarm, icalproperty_new_description(description.constData()));
        icalcomponent_add_component(event, alarm);
    }
}

void stamp(icalcomponent *event, const QDateTime &now)
{
    removeProperties(event, ICAL_DTSTAMP_PROPERTY);
    removeProperties(event, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(event, icalproperty_new_dtstamp(utcTime(now)));
    icalcomponent_add_property(event, icalproperty_new_lastmodified(utcTime(now)));
}

void applyFields(icalcomponent *root, icalcomponent *event, const CalendarEvent &e, const QDateTime &now,
                 const Support::Calendar &local)
{
    setTimes(root, event, e, local);
    setText(event, ICAL_SUMMARY_PROPERTY, e.title, icalproperty_new_summary);
    setText(event, ICAL_LOCATION_PROPERTY, e.location, icalproperty_new_location);
    setText(event, ICAL_DESCRIPTION_PROPERTY, e.notes, icalproperty_new_description);
    std::optional<QString> url;
    if (e.url)
        url = QString::fromUtf8(e.url->toEncoded());
    setText(event, ICAL_URL_PROPERTY, url, icalproperty_new_url);
    setAvailability(event, e.availability);
    setAlarms(event, e);
    stamp(event, now);
}

// The VEVENTs of the n-th series of the file.
struct SeriesComponents {
    QString uid;
    icalcomponent *master = nullptr;
    std::vector<icalcomponent *> all;
};

std::optional<SeriesComponents> seriesAt(icalcomponent *root, int series)
{
    std::vector<QString> order;
    std::map<QString, SeriesComponents> byUid;
    int index = 0;
    for (icalcomponent *event : children(root, ICAL_VEVENT_COMPONENT)) {
        const QString key = uidKey(event, index++);
        auto [it, inserted] = byUid.try_emplace(key);
        if (inserted) {
            order.push_back(key);
            it->second.uid = key;
        }
        it->second.all.push_back(event);
        if (!recurrenceIdProperty(event) && !it->second.master)
            it->second.master = event;
    }
    if (series < 0 || size_t(series) >= order.size())
        return std::nullopt;
    return byUid[order[size_t(series)]];
}

icalcomponent *overrideFor(const SeriesComponents &s, const QString &recurrence, ZoneResolver &zones,
                           const Support::Calendar &local)
{
    for (icalcomponent *event : s.all) {
        icalproperty *rid = recurrenceIdProperty(event);
        if (rid && recurrenceKey(timeOf(rid, icalproperty_get_recurrenceid(rid), zones), local) == recurrence)
            return event;
    }
    return nullptr;
}

bool onlyZonesLeft(icalcomponent *root)
{
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT))
        if (icalcomponent_isa(c) != ICAL_VTIMEZONE_COMPONENT)
            return false;
    return true;
}

void fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

} // namespace

QByteArray ICalendarFile::created(const CalendarEvent &event, const QString &uid, const QDateTime &now,
                                  const Support::Calendar &local)
{
    ComponentPtr root(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(root.get(), icalproperty_new_prodid("-//larkspur//Crayoned//EN"));
    icalcomponent *vevent = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(vevent, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(vevent, icalproperty_new_created(utcTime(now)));
    applyFields(root.get(), vevent, event, now, local);
    icalcomponent_add_component(root.get(), vevent);
    return serialize(root.get());
}

std::optional<QByteArray> ICalendarFile::edited(const QByteArray &data, const EventRef &ref, const CalendarEvent &event,
                                                const QDateTime &now, const Support::Calendar &local, QString *error)
{
    ComponentPtr root = parse(data, error);
    if (!root)
        return std::nullopt;
    const auto series = seriesAt(root.get(), ref.series);
    if (!series || (!series->master && ref.recurrence.isEmpty())) {
        fail(error, QStringLiteral("the event is no longer in its file"));
        return std::nullopt;
    }
    ZoneResolver zones(root.get());
    icalcomponent *target = ref.recurrence.isEmpty() ? series->master
                                                     : overrideFor(*series, ref.recurrence, zones, local);
    if (!target) {
        // A generated instance becomes an override of its own.
        const auto file = read(data, local);
        if (!file || !series->master || !file->event(ref, Context{QString(), QString(), local})) {
            fail(error, QStringLiteral("the event is no longer in its file"));
            return std::nullopt;
        }
        icalproperty *dtstart = icalcomponent_get_first_property(series->master, ICAL_DTSTART_PROPERTY);
        const Time start = timeOf(dtstart, icalproperty_get_dtstart(dtstart), zones);
        target = icalcomponent_new_clone(series->master);
        removeProperties(target, ICAL_RRULE_PROPERTY);
        removeProperties(target, ICAL_RDATE_PROPERTY);
        removeProperties(target, ICAL_EXDATE_PROPERTY);
        icalcomponent_add_property(target, inFormOf(dtstart, start, ref.recurrence, local, icalproperty_new_recurrenceid));
        icalcomponent_add_component(root.get(), target);
    }
    applyFields(root.get(), target, event, now, local);
    return serialize(root.get());
}

std::optional<QByteArray> ICalendarFile::removed(const QByteArray &data, const EventRef &ref, const QDateTime &now,
                                                 const Support::Calendar &local, QString *error)
{
    ComponentPtr root = parse(data, error);
    if (!root)
        return std::nullopt;
    const auto series = seriesAt(root.get(), ref.series);
    if (!series) {
        fail(error, QStringLiteral("the event is no longer in its file"));
        return std::nullopt;
    }
    ZoneResolver zones(root.get());
    if (ref.recurrence.isEmpty()) {
        for (icalcomponent *event : series->all) {
            icalcomponent_remove_component(root.get(), event);
            icalcomponent_free(event);
        }
    } else {
        if (icalcomponent *override = overrideFor(*series, ref.recurrence, zones, local)) {
            icalcomponent_remove_component(root.get(), override);
            icalcomponent_free(override);
        } else {
            const auto file = read(data, local);
            if (!file || !file->event(ref, Context{QString(), QString(), local})) {
                fail(error, QStringLiteral("the event is no longer in its file"));
                return std::nullopt;
            }
        }
        if (series->master) {
            icalproperty *dtstart = icalcomponent_get_first_property(series->master, ICAL_DTSTART_PROPERTY);
            const Time start = timeOf(dtstart, icalproperty_get_dtstart(dtstart), zones);
            icalcomponent_add_property(series->master,
                                       inFormOf(dtstart, start, ref.recurrence, local, icalproperty_new_exdate));
            stamp(series->master, now);
        }
    }
    if (onlyZonesLeft(root.get()))
        return QByteArray();
    return serialize(root.get());
}

} // namespace Platform
