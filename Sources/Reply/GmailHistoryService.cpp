#include "Sources/Reply/GmailHistoryService.h"

#include "APPKit/Support/Text.h"
#include "Sources/Reply/ReplyComparisonText.h"
#include "Sources/Reply/ReplyOpaqueID.h"
#include "Sources/Services/Analytics.h"

#include <QDesktopServices>
#include <QPointer>
#include <cmath>
#include <vector>

namespace Reply {

namespace {

using Kind = GmailHistoryService::State::Kind;

void record(const QString &outcome, qint64 messageCount)
{
    Analytics::capture(QStringLiteral("gmail_history"),
                       {{QStringLiteral("outcome"), outcome}, {QStringLiteral("message_count"), messageCount}});
}

} // namespace

bool GmailHistoryService::openInBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

GmailHistoryService::GmailHistoryService(GmailHistoryTransport transport, OpenURL openURL, Support::Now now,
                                         double cacheTTL, Support::Scheduler &scheduler,
                                         std::function<Support::Calendar()> calendar, QString localeName,
                                         QObject *parent)
    : QObject(parent), m_transport(std::move(transport)), m_openURL(std::move(openURL)), m_now(std::move(now)),
      m_cacheTTL(cacheTTL), m_scheduler(scheduler),
      m_calendar(calendar ? std::move(calendar) : [] { return Support::Calendar::current(); }),
      m_localeName(localeName.isEmpty() ? Support::currentLocaleName() : std::move(localeName))
{
}

GmailHistoryService::~GmailHistoryService()
{
    stopPolling();
    forgetThreads();
}

void GmailHistoryService::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void GmailHistoryService::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void GmailHistoryService::fail(const QString &message)
{
    setState(State::failed(message));
    setLastError(message);
}

// Connection ------------------------------------------------------------------

QCoro::Task<void> GmailHistoryService::refreshStatus()
{
    if (!m_transport.isConfigured) {
        setState(State::notConfigured());
        co_return;
    }
    const quint64 account = m_account;
    QPointer<GmailHistoryService> self(this);
    const auto result = co_await m_transport.status();
    if (!self || account != m_account)
        co_return; // an answer about the previous account

    if (!result.ok()) {
        if (m_state.kind != Kind::connected)
            setState(State::unknown());
        setLastError(statusFailedText);
        co_return;
    }
    const GmailHistoryStatus &status = result.value();
    if (status.configured && status.connected)
        setState(State::connected(status.email));
    else if (status.configured)
        setState(State::disconnected());
    else
        setState(State::notConfigured());
    setLastError(std::nullopt);
}

QCoro::Task<void> GmailHistoryService::connect()
{
    if (!m_transport.isConfigured) {
        setState(State::notConfigured());
        co_return;
    }
    setState(State::connecting());
    setLastError(std::nullopt);
    const quint64 account = m_account;
    QPointer<GmailHistoryService> self(this);
    const auto result = co_await m_transport.start();
    if (!self || account != m_account || m_state.kind != Kind::connecting)
        co_return; // cancelled, or the account changed, while the address was asked for

    if (!result.ok() || result.value().scheme() != QStringLiteral("https") || !m_openURL(result.value())) {
        fail(openFailedText);
        co_return;
    }
    stopPolling();
    m_pollToken = ++m_lastID;
    schedulePoll(1, m_pollToken);
}

void GmailHistoryService::cancelConnect()
{
    stopPolling();
    if (m_state.kind == Kind::connecting)
        setState(State::disconnected());
}

void GmailHistoryService::stopPolling()
{
    if (m_pollTimer)
        m_scheduler.cancel(m_pollTimer);
    m_pollTimer = 0;
    m_pollToken = 0;
}

void GmailHistoryService::schedulePoll(int attempt, quint64 token)
{
    QPointer<GmailHistoryService> self(this);
    m_pollTimer = m_scheduler.schedule(pollInterval, [self, attempt, token] {
        if (self)
            (void)self->poll(attempt, token); // runs on by itself
    });
}

QCoro::Task<void> GmailHistoryService::poll(int attempt, quint64 token)
{
    if (token != m_pollToken)
        co_return;
    m_pollTimer = 0;
    if (m_state.kind != Kind::connecting) {
        m_pollToken = 0;
        co_return;
    }
    QPointer<GmailHistoryService> self(this);
    const auto result = co_await m_transport.status();
    if (!self || token != m_pollToken)
        co_return;

    // A failed request counts as not connected; `configured` is not looked at.
    if (result.ok() && result.value().connected && m_state.kind == Kind::connecting) {
        m_pollToken = 0;
        setState(State::connected(result.value().email));
        co_return;
    }
    if (attempt < pollAttempts && m_state.kind == Kind::connecting) {
        schedulePoll(attempt + 1, token);
        co_return;
    }
    m_pollToken = 0;
    if (m_state.kind == Kind::connecting)
        fail(pollTimedOutText);
}

void GmailHistoryService::accountDidChange()
{
    stopPolling();
    forgetThreads();
    ++m_account;
    setLastError(std::nullopt);
    setState(State::unknown());
}

// Threads ---------------------------------------------------------------------

void GmailHistoryService::forgetThreads()
{
    for (const auto &[thread, task] : m_expiryTasks)
        m_scheduler.cancel(task);
    m_expiryTasks.clear();
    m_cache.clear();
    m_inFlight.clear();
    ++m_epoch;
}

void GmailHistoryService::clearCache()
{
    forgetThreads();
    if (onContextChanged)
        onContextChanged();
}

std::optional<QString> GmailHistoryService::threadID(const ReplySource &source)
{
    if (!source.adapterID.startsWith(QStringLiteral("gmail-")) || !source.deepLink
        || !source.deepLink->hasFragment())
        return std::nullopt;
    const QStringList pieces =
        source.deepLink->fragment(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    static const Support::Text::Regex form(QStringLiteral("^[A-Za-z0-9_-]{8,128}$"));
    return form.matchesEntirely(pieces.last()) ? std::optional(pieces.last()) : std::nullopt;
}

bool GmailHistoryService::isFresh(const CacheEntry &entry) const
{
    // An entry dated in the future counts as fresh.
    return double(entry.fetchedAt.msecsTo(m_now())) < m_cacheTTL * 1000;
}

void GmailHistoryService::prefetch(const ReplyContext &context)
{
    if (m_state.kind != Kind::connected)
        return;
    const auto thread = threadID(context.source);
    if (!thread)
        return;
    if (const auto it = m_cache.find(*thread); it != m_cache.end() && isFresh(it->second))
        return;
    if (m_inFlight.contains(*thread))
        return; // one request per thread at a time
    m_inFlight.insert(*thread);
    (void)fetch(*thread, m_epoch); // runs on by itself
}

QCoro::Task<void> GmailHistoryService::fetch(QString thread, quint64 epoch)
{
    QPointer<GmailHistoryService> self(this);
    const auto result = co_await m_transport.thread(thread);
    if (!self || epoch != m_epoch)
        co_return; // forgotten while under way: nothing of it is kept or told
    m_inFlight.remove(thread);

    if (!result.ok()) {
        const bool notFound = failureStatus(result.failure()) == 404;
        record(notFound ? QStringLiteral("thread_not_found") : QStringLiteral("failed"), 0);
        co_return;
    }
    if (result.value().threadID != thread)
        co_return; // another thread than the one asked for
    const qint64 count = result.value().messages.size();
    store(thread, result.value());
    record(QStringLiteral("loaded"), count);
    if (onContextChanged)
        onContextChanged();
}

void GmailHistoryService::store(const QString &thread, GmailHistoryPacket packet)
{
    const QDateTime fetchedAt = m_now();
    m_cache.insert_or_assign(thread, CacheEntry{std::move(packet), fetchedAt});
    if (const auto it = m_expiryTasks.find(thread); it != m_expiryTasks.end())
        m_scheduler.cancel(it->second);
    QPointer<GmailHistoryService> self(this);
    const auto lifetime = std::chrono::milliseconds(qint64(std::llround(m_cacheTTL * 1000)));
    m_expiryTasks[thread] = m_scheduler.schedule(lifetime, [self, thread, fetchedAt] {
        if (!self)
            return;
        const auto it = self->m_cache.find(thread);
        if (it == self->m_cache.end() || it->second.fetchedAt != fetchedAt)
            return; // a newer entry keeps its own expiry
        self->m_cache.erase(it);
        self->m_expiryTasks.erase(thread);
    });
}

ReplyContext GmailHistoryService::enrichCached(const ReplyContext &context) const
{
    const auto thread = threadID(context.source);
    if (!thread)
        return context;
    const auto it = m_cache.find(*thread);
    if (it == m_cache.end() || !isFresh(it->second))
        return context;

    QSet<QString> visible;
    for (const ReplyTurn &turn : context.turns)
        visible.insert(comparisonText(turn.text));

    const Support::Calendar calendar = m_calendar();
    std::vector<ReplyEvidence> items; // newest first
    qsizetype used = 0;
    const QList<GmailHistoryPacket::Message> &messages = it->second.packet.messages;
    for (auto message = messages.crbegin(); message != messages.crend() && used < evidenceBudget; ++message) {
        const QString compared = comparisonText(message->text);
        if (compared.isEmpty() || visible.contains(compared))
            continue;
        const qsizetype take = std::min(evidenceBudget - used, messageBudget);
        const QString excerpt = Support::Text::graphemeSuffix(message->text, take);
        used += Support::Text::graphemeCount(excerpt);
        items.push_back(ReplyEvidence{
            QStringLiteral("gmail-history-") + ReplyOpaqueID::make(QStringList{message->id}),
            ReplyFactKind::project, excerpt, context.owner.applicationID, context.owner.conversationID,
            labelPrefix + calendar.format(message->observedAt, QStringLiteral("MMMd"), m_localeName),
            message->observedAt, ReplyEvidenceState::current});
    }
    ReplyContext enriched = context;
    for (auto item = items.rbegin(); item != items.rend(); ++item)
        enriched.evidence.append(*item);
    return enriched;
}

} // namespace Reply
