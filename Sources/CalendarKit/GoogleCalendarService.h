#pragma once
// The state of the user's Google Calendar connection and a short-lived cache
// of their Google busy time. The connection lives in the backend: connecting
// asks it for a sign-in address, opens that in the browser and asks every 2 s,
// at most 60 times, whether the grant has arrived. Busy time is fetched for
// one interval at a time and trusted for 60 s. Only busy spans are ever seen.
//
// Main thread only. Replies are applied only while the identifiers they were
// started under still match: the generation (renewed by every operation that
// starts or ends a connection) for status checks, sign-ins, polling and
// disconnects; the status request id for overlapping status checks; the busy
// request id for busy fetches (every clearing of the cache renews it).

#include "APPKit/Domain/BusyInterval.h"
#include "APPKit/Domain/DateInterval.h"
#include "APPKit/Support/Clock.h"
#include "Sources/CalendarKit/GoogleCalendarTransport.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

class GoogleCalendarService : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { connected, failed, unknown, notConfigured, disconnected, connecting };
        Kind kind = Kind::unknown;
        std::optional<QString> email; // connected: the account, when the backend names it
        QString message;              // failed: the sentence shown, also set as lastError

        static State connected(std::optional<QString> email) { return {Kind::connected, std::move(email), {}}; }
        static State failed(QString message) { return {Kind::failed, std::nullopt, std::move(message)}; }
        static State unknown() { return {}; }
        static State notConfigured() { return {Kind::notConfigured, std::nullopt, {}}; }
        static State disconnected() { return {Kind::disconnected, std::nullopt, {}}; }
        static State connecting() { return {Kind::connecting, std::nullopt, {}}; }
        bool operator==(const State &) const = default;
    };

    // Opens an address and answers whether it could.
    using OpenURL = std::function<bool(const QUrl &)>;
    // The user's default browser.
    static bool openInBrowser(const QUrl &url);

    static constexpr std::chrono::milliseconds pollInterval{2000};
    static constexpr int pollAttempts = 60;
    static constexpr qint64 busyLifetimeMsecs = 60 * 1000;

    explicit GoogleCalendarService(GoogleCalendarTransport transport, OpenURL openURL = openInBrowser,
                                   Support::Now now = Support::systemNow(),
                                   Support::Scheduler &scheduler = Support::Scheduler::system(),
                                   QObject *parent = nullptr);
    ~GoogleCalendarService() override;

    const State &state() const { return m_state; }
    // The Google busy intervals last fetched, in the backend's order.
    const std::vector<DateInterval> &busy() const { return m_busy; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // When `busy` was fetched; the week view may clear it. Notifies only on a change.
    const std::optional<QDateTime> &busyFetchedAt() const { return m_busyFetchedAt; }
    void setBusyFetchedAt(const std::optional<QDateTime> &fetchedAt);
    // Whether a sign-in is being polled for.
    bool isPolling() const { return m_pollToken != 0; }

    void accountDidChange();
    QCoro::Task<void> refreshStatus();
    QCoro::Task<void> connect();
    void cancelConnect();
    QCoro::Task<void> disconnect();
    QCoro::Task<void> refreshBusy(DateInterval covering);
    // The next refreshBusy fetches even for a covered interval.
    void markBusyStale();

    // The busy intervals that overlap [from, to), as timed spans without a place.
    std::vector<BusyInterval> busyIntervals(const QDateTime &from, const QDateTime &to) const;
    // Whether the user may be called free between the two instants as far as
    // Google is concerned.
    bool canOfferAvailability(const QDateTime &from, const QDateTime &to) const;

    // The sentences the user reads.
    static inline const QString statusFailedText =
        QStringLiteral("Couldn't check Google Calendar \u2014 retry when you're connected");
    static inline const QString openFailedText = QStringLiteral("Couldn't open Google sign-in");
    static inline const QString startFailedText =
        QStringLiteral("Couldn't reach Google \u2014 check your connection and try again");
    static inline const QString pollTimedOutText =
        QStringLiteral("Google didn't finish connecting. Try again, or check the browser tab.");
    static inline const QString disconnectFailedText = QStringLiteral("Couldn't disconnect right now");
    static inline const QString revokedText =
        QStringLiteral("Google access expired \u2014 reconnect to keep the week accurate");
    static inline const QString notConnectedText =
        QStringLiteral("Google Calendar disconnected \u2014 reconnect or remove it in Settings");
    static inline const QString busyFailedText = QStringLiteral("Couldn't reach Google Calendar");

signals:
    void stateChanged();
    void busyChanged();
    void lastErrorChanged();
    void busyFetchedAtChanged();

private:
    void setState(const State &state);
    void setBusy(std::vector<DateInterval> busy);
    void setLastError(const std::optional<QString> &error);
    void fail(const QString &message);
    void clearBusyCache();
    quint64 freshID() { return ++m_lastID; }

    void startPolling();
    void stopPolling();
    void schedulePoll(int attempt, quint64 token, quint64 generation);
    QCoro::Task<void> poll(int attempt, quint64 token, quint64 generation);

    GoogleCalendarTransport m_api;
    OpenURL m_openURL;
    Support::Now m_now;
    Support::Scheduler &m_scheduler;

    State m_state;
    std::vector<DateInterval> m_busy;
    std::optional<QString> m_lastError;
    std::optional<DateInterval> m_busyWindow;
    std::optional<QDateTime> m_busyFetchedAt;
    bool m_expectsGoogleAvailability = false;

    quint64 m_lastID = 0;
    quint64 m_generation = freshID();
    quint64 m_statusRequest = freshID();
    quint64 m_busyRequest = freshID();
    quint64 m_pollToken = 0;                  // the running polling loop; 0 when none
    Support::Scheduler::TaskID m_pollTimer = 0; // its next attempt, while one is scheduled
};
