#pragma once
// Gmail history for replies: the connection to the backend's separate Gmail
// permission, and a five-minute cache of the one thread each Gmail reply
// context is about. Connecting opens the backend's consent page in the
// browser and asks every 2 s, at most 60 times, whether the grant arrived.
// A prefetched thread adds the messages that aren't on screen to a context
// as evidence: the newest first into a budget of 6000 characters, at most
// the last 1200 of any one message, listed oldest first.
//
// Main thread only. state and lastError notify only when they change. Work
// under way when the account changes or the cache is cleared stores, records
// and changes nothing when it ends.

#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/Clock.h"
#include "Sources/Reply/GmailHistoryTransport.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace Reply {

class GmailHistoryService : public QObject {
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
    static bool openInBrowser(const QUrl &url);

    static constexpr double defaultCacheTTL = 300;
    static constexpr std::chrono::milliseconds pollInterval{2000};
    static constexpr int pollAttempts = 60;
    static constexpr qsizetype evidenceBudget = 6000;
    static constexpr qsizetype messageBudget = 1200;

    // `calendar` and `localeName` write the evidence labels' dates (the
    // user's calendar and locale when not given).
    explicit GmailHistoryService(GmailHistoryTransport transport, OpenURL openURL = openInBrowser,
                                 Support::Now now = Support::systemNow(), double cacheTTL = defaultCacheTTL,
                                 Support::Scheduler &scheduler = Support::Scheduler::system(),
                                 std::function<Support::Calendar()> calendar = {}, QString localeName = {},
                                 QObject *parent = nullptr);
    ~GmailHistoryService() override;

    const State &state() const { return m_state; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // Called after newly fetched history is cached.
    std::function<void()> onContextChanged;

    QCoro::Task<void> refreshStatus();
    QCoro::Task<void> connect();
    void cancelConnect();
    void accountDidChange();
    void clearCache();

    // Fetches the context's thread in the background while connected, unless
    // a fresh copy is cached or a fetch of it is under way.
    void prefetch(const ReplyContext &context);
    // The context with the cached thread's unseen messages appended to its
    // evidence; unchanged without a fresh cache entry.
    ReplyContext enrichCached(const ReplyContext &context) const;

    // The thread of a Gmail adapter's deep link: the last non-empty piece of
    // its fragment, 8 to 128 ASCII letters, digits, "_" or "-".
    static std::optional<QString> threadID(const ReplySource &source);

    // The sentences the user reads.
    static inline const QString statusFailedText = QStringLiteral("Couldn\u2019t check Gmail context");
    static inline const QString openFailedText = QStringLiteral("Couldn\u2019t open Gmail permission");
    static inline const QString pollTimedOutText = QStringLiteral("Gmail didn\u2019t finish connecting");
    static inline const QString labelPrefix = QStringLiteral("Gmail history \u00b7 ");

signals:
    void stateChanged();
    void lastErrorChanged();

private:
    struct CacheEntry {
        GmailHistoryPacket packet;
        QDateTime fetchedAt;
    };

    void setState(const State &state);
    void setLastError(const std::optional<QString> &error);
    void fail(const QString &message);
    void forgetThreads();
    bool isFresh(const CacheEntry &entry) const;
    QCoro::Task<void> fetch(QString threadID, quint64 epoch);
    void store(const QString &threadID, GmailHistoryPacket packet);
    void stopPolling();
    void schedulePoll(int attempt, quint64 token);
    QCoro::Task<void> poll(int attempt, quint64 token);

    GmailHistoryTransport m_transport;
    OpenURL m_openURL;
    Support::Now m_now;
    double m_cacheTTL;
    Support::Scheduler &m_scheduler;
    std::function<Support::Calendar()> m_calendar;
    QString m_localeName;

    State m_state;
    std::optional<QString> m_lastError;
    std::map<QString, CacheEntry> m_cache;
    std::map<QString, Support::Scheduler::TaskID> m_expiryTasks;
    QSet<QString> m_inFlight;
    quint64 m_lastID = 0;
    quint64 m_account = 0;  // renewed when the account changes
    quint64 m_epoch = 0;    // renewed whenever the cached threads are forgotten
    quint64 m_pollToken = 0; // the running polling loop; 0 when none
    Support::Scheduler::TaskID m_pollTimer = 0;
};

} // namespace Reply
