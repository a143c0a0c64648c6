#include "Platform/Fake/RecordingAnalyticsClient.h"

#include <QMutexLocker>
#include <QStringList>

namespace Platform {

std::shared_ptr<RecordingAnalyticsClient> RecordingAnalyticsClient::install()
{
    auto client = std::make_shared<RecordingAnalyticsClient>();
    AnalyticsClient::setShared(client);
    return client;
}

void RecordingAnalyticsClient::setup(const AnalyticsConfiguration &configuration)
{
    QMutexLocker lock(&m_mutex);
    m_configuration = configuration;
    m_optedOut = configuration.optOut;
    ++m_setups;
}

void RecordingAnalyticsClient::capture(const QString &event, const AnalyticsProperties &properties)
{
    QMutexLocker lock(&m_mutex);
    m_captured.push_back({event, properties});
    if (!m_optedOut)
        m_sent.push_back({event, properties});
}

void RecordingAnalyticsClient::optIn()
{
    QMutexLocker lock(&m_mutex);
    m_optedOut = false;
    ++m_optIns;
}

void RecordingAnalyticsClient::optOut()
{
    QMutexLocker lock(&m_mutex);
    m_optedOut = true;
    ++m_optOuts;
}

void RecordingAnalyticsClient::reloadFeatureFlags(std::function<void()> completion)
{
    QMutexLocker lock(&m_mutex);
    m_reloads.push_back(std::move(completion));
}

QVariant RecordingAnalyticsClient::featureFlag(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_flags.value(key);
}

std::optional<AnalyticsConfiguration> RecordingAnalyticsClient::configuration() const
{
    QMutexLocker lock(&m_mutex);
    return m_configuration;
}

int RecordingAnalyticsClient::setupCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_setups;
}

bool RecordingAnalyticsClient::isOptedOut() const
{
    QMutexLocker lock(&m_mutex);
    return m_optedOut;
}

std::vector<RecordingAnalyticsClient::Event> RecordingAnalyticsClient::captured() const
{
    QMutexLocker lock(&m_mutex);
    return m_captured;
}

std::vector<RecordingAnalyticsClient::Event> RecordingAnalyticsClient::sent() const
{
    QMutexLocker lock(&m_mutex);
    return m_sent;
}

QStringList RecordingAnalyticsClient::sentNames() const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (const Event &event : m_sent)
        names << event.name;
    return names;
}

int RecordingAnalyticsClient::optInCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_optIns;
}

int RecordingAnalyticsClient::optOutCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_optOuts;
}

void RecordingAnalyticsClient::setFlag(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_flags.insert(key, value);
}

int RecordingAnalyticsClient::pendingReloads() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_reloads.size());
}

void RecordingAnalyticsClient::completeReloads()
{
    std::vector<std::function<void()>> reloads;
    {
        QMutexLocker lock(&m_mutex);
        reloads.swap(m_reloads);
    }
    for (auto &completion : reloads)
        if (completion)
            completion();
}

} // namespace Platform
