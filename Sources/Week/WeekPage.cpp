#include "Sources/Week/WeekPage.h"

#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/Week/WeekWording.h"

#include <coroutine>
#include <memory>

namespace Week {

namespace {

// Waits on the scheduler; a cancellation ends the wait early.
struct Sleep {
    Support::Scheduler &scheduler;
    std::chrono::milliseconds delay;
    Support::CancelToken token;
    QObject *context;

    bool await_ready() const { return token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumed = std::make_shared<bool>(false);
        auto work = std::make_shared<Support::Scheduler::TaskID>(0);
        *work = scheduler.schedule(delay, [handle, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            handle.resume();
        });
        token.onCancel(context, [&scheduler = scheduler, handle, resumed, work] {
            if (*resumed)
                return;
            *resumed = true;
            scheduler.cancel(*work);
            handle.resume();
        });
    }
    void await_resume() const {}
};

QCoro::Task<void> refreshStatus(QPointer<GoogleCalendarService> google)
{
    if (google)
        co_await google->refreshStatus();
}

} // namespace

WeekPage::WeekPage(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment)),
      m_scheduler(m_env.scheduler ? *m_env.scheduler : Support::Scheduler::system())
{
    auto redraw = [this] { emit changed(); };
    connect(&m_env.local, &CalendarService::accessChanged, this, redraw);
    connect(&m_env.local, &CalendarService::eventsChanged, this, redraw);
    connect(&m_env.google, &GoogleCalendarService::busyChanged, this, redraw);
    connect(&m_env.google, &GoogleCalendarService::lastErrorChanged, this, redraw);
    connect(&m_env.google, &GoogleCalendarService::busyFetchedAtChanged, this, redraw);
    connect(&m_env.google, &GoogleCalendarService::stateChanged, this, [this] {
        if (m_shown)
            restartStateTask();
        emit changed();
    });
}

WeekPage::~WeekPage()
{
    m_weekTask.cancel();
    m_stateTask.cancel();
    m_loopTask.cancel();
}

Support::Calendar WeekPage::calendar() const
{
    return WeekFocus::mondayFirst(m_env.calendar());
}

QDateTime WeekPage::weekStart() const
{
    return focus().weekStart(calendar());
}

std::vector<QDateTime> WeekPage::days() const
{
    return focus().days(calendar(), 7);
}

AgendaContext WeekPage::agendaContext() const
{
    return AgendaContext{m_env.local, m_env.google, calendar(), now(), m_env.localeName, m_sampleWeek};
}

QString WeekPage::title() const
{
    return focus().title(now(), calendar(), m_env.localeName);
}

QString WeekPage::rangeLabel() const
{
    return focus().rangeLabel(calendar(), 7, m_env.localeName);
}

std::optional<QString> WeekPage::distanceLabel() const
{
    return focus().distanceLabel(now(), calendar());
}

std::optional<Insight> WeekPage::currentInsight() const
{
    return insight(days(), agendaContext());
}

bool WeekPage::showsCalendarAsk() const
{
    return !m_sampleWeek && m_env.local.access() != CalendarService::Access::granted
        && m_env.google.state().kind != GoogleCalendarService::State::Kind::connected;
}

WeekPage::Notice WeekPage::notice() const
{
    if (showsCalendarAsk())
        return Notice::none;
    if (m_sampleWeek)
        return Notice::sampleWeek;
    // Only while Google can't vouch for the shown week: an error of a device
    // that never connected Google hides nothing, so it says nothing here.
    if (m_env.google.lastError()) {
        const std::vector<QDateTime> d = days();
        if (!d.empty()) {
            const Support::Calendar cal = calendar();
            const QDateTime start = cal.startOfDay(d.front());
            const QDateTime end = cal.addingDays(cal.startOfDay(d.back()), 1).value_or(d.back());
            if (!m_env.google.canOfferAvailability(start, end))
                return Notice::availability;
        }
    }
    return Notice::none;
}

QString WeekPage::availabilityText() const
{
    return availabilityNotice(m_env.google.lastError().value_or(QString()));
}

std::vector<DaySection> WeekPage::sections() const
{
    const AgendaContext context = agendaContext();
    std::vector<DaySection> out;
    for (const QDateTime &day : days())
        out.push_back(daySection(day, context));
    return out;
}

void WeekPage::setSampleWeek(bool on)
{
    if (m_sampleWeek == on)
        return;
    m_sampleWeek = on;
    emit sampleWeekChanged();
    emit changed();
}

void WeekPage::setSelectedEvent(const std::optional<DayEvent> &event)
{
    if (m_selectedEvent == event)
        return;
    m_selectedEvent = event;
    emit selectionChanged();
}

void WeekPage::setSelectedGap(const std::optional<TimeSlot> &gap)
{
    if (m_selectedGap == gap)
        return;
    m_selectedGap = gap;
    emit selectionChanged();
}

void WeekPage::setCalendarOpenFailed(bool failed)
{
    if (m_calendarOpenFailed == failed)
        return;
    m_calendarOpenFailed = failed;
    emit selectionChanged();
}

void WeekPage::shift(int weeks)
{
    m_env.actions.setWeek(focus().shifted(weeks, calendar()));
    focusChanged();
}

void WeekPage::goToToday()
{
    m_env.actions.setWeek(WeekFocus::today(now()));
    focusChanged();
}

void WeekPage::eventRowTapped(const DayEvent &event)
{
    if (const auto card = linkedCard(event); card && m_env.actions.board().card(*card)) {
        m_env.actions.open(*card, openVia);
        return;
    }
    setSelectedEvent(event);
}

void WeekPage::openEventInCalendar(const DayEvent &event)
{
    const auto address = openAddress(event, m_env.googleHost);
    if (!address) {
        setCalendarOpenFailed(true);
        return;
    }
    const bool opened = m_env.openURL ? m_env.openURL(*address) : false;
    setCalendarOpenFailed(!opened);
}

void WeekPage::openLink(const QUrl &url)
{
    if (m_env.openURL)
        m_env.openURL(url);
}

EventDetail WeekPage::detail(const DayEvent &event) const
{
    const bool canOpenDay = m_env.canOpenCalendarDay && m_env.canOpenCalendarDay();
    return eventDetail(event, m_calendarOpenFailed, canOpenDay, calendar(), m_env.localeName);
}

GapBody WeekPage::gapBody() const
{
    return Week::gapBody(m_sampleWeek, m_env.local.access() == CalendarService::Access::granted, offeredCards());
}

QList<Cards::Card> WeekPage::offeredCards() const
{
    return Week::offeredCards(m_env.actions.board().cards());
}

void WeekPage::pick(const TimeSlot &gap, const QUuid &card)
{
    m_env.actions.setDue(dueDate(gap, calendar()), card);
    setSelectedGap(std::nullopt);
    m_env.actions.open(card, openVia);
}

void WeekPage::leaveSample()
{
    setSelectedGap(std::nullopt);
    setSampleWeek(false);
}

// ---- refresh work ----

void WeekPage::shown()
{
    if (m_shown)
        return;
    m_shown = true;
    m_env.local.refreshAccess();
    refreshStatus(&m_env.google);
    m_weekKey.reset();
    restartWeekTask();
    restartStateTask();
    m_loopTask.cancel();
    m_loopTask = Support::CancelToken();
    runLoop(this, m_loopTask);
}

void WeekPage::hidden()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_weekKey.reset();
    m_weekTask.cancel();
    m_stateTask.cancel();
    m_loopTask.cancel();
}

void WeekPage::focusChanged()
{
    if (m_shown && m_weekKey != weekStart())
        restartWeekTask();
    emit changed();
}

void WeekPage::restartWeekTask()
{
    m_weekKey = weekStart();
    m_weekTask.cancel();
    m_weekTask = Support::CancelToken();
    runFetch(this, m_weekTask);
}

void WeekPage::restartStateTask()
{
    m_stateTask.cancel();
    m_stateTask = Support::CancelToken();
    runFetch(this, m_stateTask);
}

void WeekPage::retry()
{
    runFetch(this, Support::CancelToken());
}

QCoro::Task<void> WeekPage::refreshGoogleBusy()
{
    const std::vector<QDateTime> d = days();
    if (d.empty())
        co_return;
    const Support::Calendar cal = calendar();
    const QDateTime start = cal.startOfDay(d.front());
    const QDateTime lastDay = cal.startOfDay(d.back());
    // One calendar day after the last day: a week that changes its clocks is
    // an hour longer or shorter than seven times 24 hours.
    const QDateTime end = cal.addingDays(lastDay, 1).value_or(lastDay);
    co_await m_env.google.refreshBusy(DateInterval(start, end));
}

QCoro::Task<void> WeekPage::runFetch(QPointer<WeekPage> self, Support::CancelToken token)
{
    if (!self || token.isCancelled())
        co_return;
    co_await self->refreshGoogleBusy();
}

QCoro::Task<void> WeekPage::runLoop(QPointer<WeekPage> self, Support::CancelToken token)
{
    while (self && !token.isCancelled()) {
        // A named awaiter: this compiler destroys a temporary one twice.
        Sleep sleep{self->m_scheduler, refetchInterval, token, self.data()};
        co_await sleep;
        if (!self || token.isCancelled())
            co_return;
        self->m_env.google.setBusyFetchedAt(std::nullopt);
        co_await self->refreshGoogleBusy();
    }
}

} // namespace Week
