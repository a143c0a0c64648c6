#include "Sources/CalendarKit/GoogleCalendarService.h"

#include <QDesktopServices>
#include <QPointer>

namespace {

using Kind = GoogleCalendarService::State::Kind;

// A sign-in address is opened only when it is an https address with a host;
// the scheme must be written exactly so (QUrl would lower-case it).
std::optional<QUrl> signInAddress(const QString &text)
{
    if (!text.startsWith(QStringLiteral("https:")))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

bool GoogleCalendarService::openInBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

GoogleCalendarService::GoogleCalendarService(GoogleCalendarTransport transport, OpenURL openURL, Support::Now now,
                                             Support::Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_api(std::move(transport)), m_openURL(std::move(openURL)), m_now(std::move(now)),
      m_scheduler(scheduler)
{
}

GoogleCalendarService::~GoogleCalendarService()
{
    stopPolling();
}

void GoogleCalendarService::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void GoogleCalendarService::setBusy(std::vector<DateInterval> busy)
{
    if (m_busy == busy)
        return;
    m_busy = std::move(busy);
    emit busyChanged();
}

void GoogleCalendarService::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void GoogleCalendarService::setBusyFetchedAt(const std::optional<QDateTime> &fetchedAt)
{
    if (m_busyFetchedAt == fetchedAt)
        return;
    m_busyFetchedAt = fetchedAt;
    emit busyFetchedAtChanged();
}

void GoogleCalendarService::fail(const QString &message)
{
    setState(State::failed(message));
    setLastError(message);
}

void GoogleCalendarService::clearBusyCache()
{
    m_busyRequest = freshID();
    setBusy({});
    m_busyWindow.reset();
    setBusyFetchedAt(std::nullopt);
}

void GoogleCalendarService::accountDidChange()
{
    m_generation = freshID();
    stopPolling();
    clearBusyCache();
    m_expectsGoogleAvailability = false;
    setLastError(std::nullopt);
    setState(State::unknown());
}

QCoro::Task<void> GoogleCalendarService::refreshStatus()
{
    if (m_state.kind == Kind::connecting)
        co_return; // the polling loop owns the status while a sign-in runs
    if (!m_api.isConfigured) {
        setState(State::notConfigured());
        co_return;
    }
    const quint64 generation = m_generation;
    const quint64 request = m_statusRequest = freshID();
    QPointer<GoogleCalendarService> self(this);
    const auto result = co_await m_api.status();
    if (!self || generation != m_generation || request != m_statusRequest)
        co_return;

    if (!result.ok()) {
        if (m_state.kind != Kind::connected)
            setState(State::unknown());
        setLastError(statusFailedText);
        co_return;
    }
    const GoogleConnectionStatus &status = result.value();
    if (status.configured && status.connected) {
        setState(State::connected(status.email));
        m_expectsGoogleAvailability = true;
    } else if (status.configured) {
        setState(State::disconnected());
        m_expectsGoogleAvailability = false;
        clearBusyCache();
        setLastError(std::nullopt);
    } else {
        clearBusyCache();
        m_expectsGoogleAvailability = false;
        setLastError(std::nullopt);
        setState(State::notConfigured());
    }
}

QCoro::Task<void> GoogleCalendarService::connect()
{
    if (m_state.kind == Kind::connecting)
        co_return;
    if (!m_api.isConfigured) {
        setState(State::notConfigured());
        co_return;
    }
    const quint64 generation = m_generation = freshID();
    setLastError(std::nullopt);
    setState(State::connecting());

    QPointer<GoogleCalendarService> self(this);
    const auto result = co_await m_api.start();
    if (!self || generation != m_generation)
        co_return;

    if (!result.ok()) {
        if (result.failure() == GoogleCalendarFailure::notConfigured)
            setState(State::notConfigured());
        else
            fail(startFailedText);
        co_return;
    }
    if (m_state.kind != Kind::connecting)
        co_return; // the address is dropped and no page is opened
    const auto address = signInAddress(result.value());
    if (address && m_openURL && m_openURL(*address))
        startPolling();
    else
        fail(openFailedText);
}

void GoogleCalendarService::cancelConnect()
{
    m_generation = freshID();
    stopPolling();
    if (m_state.kind == Kind::connecting)
        setState(State::disconnected());
}

QCoro::Task<void> GoogleCalendarService::disconnect()
{
    const quint64 generation = m_generation = freshID();
    stopPolling();
    clearBusyCache();

    QPointer<GoogleCalendarService> self(this);
    const auto result = co_await m_api.disconnect();
    if (!self || generation != m_generation)
        co_return;
    if (result.ok()) {
        setState(State::disconnected());
        m_expectsGoogleAvailability = false;
        clearBusyCache();
        setLastError(std::nullopt);
    } else {
        setLastError(disconnectFailedText);
    }
}

void GoogleCalendarService::startPolling()
{
    stopPolling();
    m_pollToken = freshID();
    schedulePoll(1, m_pollToken, m_generation);
}

void GoogleCalendarService::stopPolling()
{
    if (m_pollTimer)
        m_scheduler.cancel(m_pollTimer);
    m_pollTimer = 0;
    m_pollToken = 0;
}

void GoogleCalendarService::schedulePoll(int attempt, quint64 token, quint64 generation)
{
    QPointer<GoogleCalendarService> self(this);
    m_pollTimer = m_scheduler.schedule(pollInterval, [self, attempt, token, generation] {
        if (self)
            (void)self->poll(attempt, token, generation); // runs on by itself
    });
}

QCoro::Task<void> GoogleCalendarService::poll(int attempt, quint64 token, quint64 generation)
{
    if (token != m_pollToken)
        co_return; // cancelled
    m_pollTimer = 0;
    if (m_state.kind != Kind::connecting) {
        m_pollToken = 0;
        co_return;
    }
    QPointer<GoogleCalendarService> self(this);
    const auto result = co_await m_api.status();
    if (!self || token != m_pollToken)
        co_return;

    // A failed request counts as not connected; `configured` is not looked at.
    if (result.ok() && result.value().connected) {
        m_pollToken = 0;
        if (generation == m_generation && m_state.kind == Kind::connecting) {
            setState(State::connected(result.value().email));
            m_expectsGoogleAvailability = true;
            setBusyFetchedAt(std::nullopt); // the next busy refresh fetches at once
        }
        co_return;
    }
    if (attempt < pollAttempts) {
        schedulePoll(attempt + 1, token, generation);
        co_return;
    }
    m_pollToken = 0;
    if (generation == m_generation && m_state.kind == Kind::connecting)
        fail(pollTimedOutText);
}

QCoro::Task<void> GoogleCalendarService::refreshBusy(DateInterval covering)
{
    if (m_state.kind != Kind::connected) {
        setBusy({});
        co_return;
    }
    const bool fresh = m_busyWindow && m_busyWindow->covers(covering) && m_busyFetchedAt
        && m_busyFetchedAt->msecsTo(m_now()) < busyLifetimeMsecs && !m_lastError;
    if (fresh)
        co_return;

    const quint64 request = m_busyRequest = freshID();
    QPointer<GoogleCalendarService> self(this);
    const auto result = co_await m_api.freeBusy(covering);
    if (!self || request != m_busyRequest)
        co_return;

    if (result.ok()) {
        if (m_state.kind != Kind::connected)
            co_return;
        setBusy(result.value());
        m_busyWindow = covering;
        setBusyFetchedAt(m_now());
        setLastError(std::nullopt);
        co_return;
    }
    switch (result.failure().value_or(GoogleCalendarFailure::authenticationRequired)) {
    case GoogleCalendarFailure::revoked:
        setState(State::failed(revokedText));
        clearBusyCache();
        setLastError(revokedText);
        break;
    case GoogleCalendarFailure::notConnected:
        setState(State::disconnected());
        clearBusyCache();
        setLastError(notConnectedText);
        break;
    default:
        setLastError(busyFailedText);
        break;
    }
}

void GoogleCalendarService::markBusyStale()
{
    setBusyFetchedAt(std::nullopt);
}

std::vector<BusyInterval> GoogleCalendarService::busyIntervals(const QDateTime &from, const QDateTime &to) const
{
    std::vector<BusyInterval> out;
    for (const DateInterval &interval : m_busy) {
        if (interval.end > from && interval.start < to)
            out.emplace_back(interval.start, interval.end, std::nullopt, false);
    }
    return out;
}

bool GoogleCalendarService::canOfferAvailability(const QDateTime &from, const QDateTime &to) const
{
    const bool connected = m_state.kind == Kind::connected;
    if (!m_expectsGoogleAvailability && !connected)
        return true; // Google plays no part
    if (!connected || m_lastError || !m_busyWindow || !m_busyFetchedAt)
        return false;
    if (m_busyWindow->start <= from && m_busyWindow->end >= to)
        return m_busyFetchedAt->msecsTo(m_now()) < busyLifetimeMsecs;
    return false;
}
