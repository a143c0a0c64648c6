#include "CalendarService.h"

#include "APPKit/Cards/CardMarkdown.h"
#include "Platform/Linux/VdirCalendarStore.h"
#include "Sources/Services/Analytics.h"

#include <QGuiApplication>
#include <QPointer>
#include <algorithm>

namespace {

QString accessName(CalendarService::Access access)
{
    switch (access) {
    case CalendarService::Access::granted:
        return QStringLiteral("granted");
    case CalendarService::Access::denied:
        return QStringLiteral("denied");
    case CalendarService::Access::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// The start of the calendar day `days` days after the one holding `instant`,
// found from that day's own date, so a skipped midnight on one day doesn't
// move the boundaries of the days after it.
std::optional<QDateTime> dayStartAdding(const Support::Calendar &calendar, const QDateTime &instant, int days)
{
    const Support::DateParts p = calendar.parts(instant);
    return calendar.date(p.year, p.month, qint64(p.day) + days);
}

void recordPermissionAction(const QString &outcome)
{
    Analytics::capture(QStringLiteral("permission_action"),
                       {{QStringLiteral("permission"), QStringLiteral("calendar")},
                        {QStringLiteral("outcome"), outcome}});
}

} // namespace

CalendarService::CalendarService(QObject *parent) : CalendarService(Dependencies(), parent)
{
}

CalendarService::CalendarService(Dependencies d, QObject *parent)
    : QObject(parent),
      m_store(d.store ? std::move(d.store)
                      : std::make_shared<Platform::VdirCalendarStore>(Platform::VdirCalendarStore::standardOptions())),
      m_now(d.now ? std::move(d.now) : Support::systemNow()),
      m_scheduler(d.scheduler ? *d.scheduler : Support::Scheduler::system()),
      m_calendar(d.calendar ? std::move(d.calendar) : [] { return Support::Calendar::current(); }),
      m_defaults(d.defaults ? *d.defaults : Support::UserDefaults::standard()),
      m_markdown(std::move(d.markdown))
{
    if (!m_markdown) {
        m_markdown = [calendar = m_calendar](const Cards::Card &card) {
            return Cards::CardMarkdown::render(card, std::nullopt,
                                               {false, false, calendar(), Support::currentLocaleName()});
        };
    }
}

CalendarService::~CalendarService()
{
    if (m_refreshWork)
        m_scheduler.cancel(m_refreshWork);
}

// ---- observable fields ----

void CalendarService::setAccess(Access access)
{
    if (m_access == access)
        return;
    m_access = access;
    emit accessChanged();
}

void CalendarService::setEvents(std::vector<DayEvent> events)
{
    if (m_events == events)
        return;
    m_events = std::move(events);
    emit eventsChanged();
}

void CalendarService::setLoadedWindow(const std::optional<DateInterval> &window)
{
    m_loadedWindow = window;
}

void CalendarService::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void CalendarService::setErrorCardID(const std::optional<QUuid> &cardID)
{
    if (m_errorCardID == cardID)
        return;
    m_errorCardID = cardID;
    emit errorCardIDChanged();
}

// ---- access ----

void CalendarService::refreshAccess()
{
    switch (m_store->authorizationStatus()) {
    case Platform::CalendarAuthorization::NotDetermined:
        setAccess(Access::unknown);
        break;
    case Platform::CalendarAuthorization::FullAccess:
        if (m_access != Access::granted) {
            setAccess(Access::granted);
            refresh();
        }
        break;
    case Platform::CalendarAuthorization::Restricted:
    case Platform::CalendarAuthorization::Denied:
    case Platform::CalendarAuthorization::WriteOnly:
        setAccess(Access::denied);
        break;
    }
    if (m_access != Access::granted) {
        setEvents({});
        setLoadedWindow(std::nullopt);
    }
    reportAccessIfChanged();
}

void CalendarService::requestAccess(std::function<void()> done)
{
    recordPermissionAction(QStringLiteral("requested"));
    QPointer<CalendarService> self(this);
    m_store->requestFullAccess([self, done](bool granted, const QString &error) {
        if (!self)
            return;
        if (!error.isEmpty()) {
            self->setAccess(Access::denied);
            recordPermissionAction(QStringLiteral("failed"));
        } else {
            self->setAccess(granted ? Access::granted : Access::denied);
            recordPermissionAction(granted ? QStringLiteral("granted") : QStringLiteral("denied"));
            if (granted)
                self->refresh();
        }
        self->reportAccessIfChanged();
        if (done)
            done();
    });
}

void CalendarService::reportAccessIfChanged()
{
    if (m_reportedAccess == m_access)
        return;
    m_reportedAccess = m_access;
    Analytics::capture(QStringLiteral("permission_state"),
                       {{QStringLiteral("permission"), QStringLiteral("calendar")},
                        {QStringLiteral("state"), accessName(m_access)}});
}

// ---- loading ----

void CalendarService::refresh()
{
    if (m_store->authorizationStatus() != Platform::CalendarAuthorization::FullAccess) {
        refreshAccess();
        return;
    }
    if (m_access != Access::granted)
        return;

    const Support::Calendar calendar = currentCalendar();
    const QDateTime now = m_now();
    const auto start = dayStartAdding(calendar, now, -windowDaysBack);
    const auto end = dayStartAdding(calendar, now, windowDaysAhead);
    if (!start || !end)
        return;

    bool complete = false;
    const QList<Platform::CalendarEvent> found = m_store->events(*start, *end, {}, &complete);
    const std::optional<QString> ours = ourCalendarIdentifier();
    QHash<QString, QString> calendarNames;
    for (const Platform::CalendarInfo &c : m_store->calendars())
        calendarNames.insert(c.identifier, c.title);

    std::vector<DayEvent> events;
    events.reserve(size_t(found.size()));
    for (const Platform::CalendarEvent &e : found) {
        if (!e.start.isValid() || !e.end.isValid())
            continue;
        DayEvent d;
        d.id = e.identifier.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : e.identifier;
        d.title = e.title.value_or(QStringLiteral("Untitled"));
        d.start = e.start;
        d.end = e.end;
        d.isAllDay = e.isAllDay;
        d.isOurs = ours && e.calendarIdentifier == *ours;
        d.isTentative = e.availability == Platform::EventAvailability::Tentative;
        d.hasLocation = e.location && !e.location->isEmpty();
        d.cardID = cardID(e);
        if (const auto name = calendarNames.constFind(e.calendarIdentifier); name != calendarNames.cend())
            d.calendarName = *name;
        d.location = e.location;
        d.eventURL = e.url;
        events.push_back(std::move(d));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const DayEvent &a, const DayEvent &b) { return a.start < b.start; });
    setEvents(std::move(events));
    m_loadedComplete = complete;
    setLoadedWindow(DateInterval(*start, *end));
}

// ---- observation ----

void CalendarService::startObserving()
{
    if (m_observing)
        return;
    m_observing = true;
    refreshAccess();
    connect(m_store.get(), &Platform::CalendarStore::changed, this, &CalendarService::scheduleRefresh);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
        });
    }
    m_slowTimer = std::make_unique<Support::RepeatingTimer>(m_scheduler, slowRefreshInterval,
                                                            [this] { scheduleRefresh(); });
    m_slowTimer->start();
}

void CalendarService::scheduleRefresh()
{
    if (m_refreshWork)
        m_scheduler.cancel(m_refreshWork);
    QPointer<CalendarService> self(this);
    m_refreshWork = m_scheduler.schedule(refreshDelay, [self] {
        if (!self)
            return;
        self->m_refreshWork = 0;
        self->refresh();
    });
}

// ---- readers ----

std::vector<DayEvent> CalendarService::eventsOn(const QDateTime &instant) const
{
    const Support::Calendar calendar = currentCalendar();
    const QDateTime dayStart = calendar.startOfDay(instant);
    const auto next = dayStartAdding(calendar, dayStart, 1);
    std::vector<DayEvent> out;
    if (!next)
        return out;
    for (const DayEvent &e : m_events)
        if (e.start < *next && e.end > dayStart)
            out.push_back(e);
    return out;
}

std::vector<BusyInterval> CalendarService::busyIntervals(const QDateTime &from, const QDateTime &to) const
{
    std::vector<BusyInterval> out;
    for (const DayEvent &e : m_events)
        if (e.end > from && e.start < to)
            out.emplace_back(e.start, e.end, std::nullopt, e.isAllDay);
    return out;
}

bool CalendarService::canOfferAvailability(const QDateTime &from, const QDateTime &to) const
{
    return m_access == Access::granted && m_loadedWindow && m_loadedComplete && m_loadedWindow->start <= from
        && m_loadedWindow->end >= to;
}
