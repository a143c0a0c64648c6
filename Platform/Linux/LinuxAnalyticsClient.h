#pragma once
// Our own small analytics client. Without a host it is inactive: events are
// dropped and a flag reload completes at once with no flags. With a host it
// posts captured events in batches to "<host>/v1/events" and reloads flags
// from "<host>/v1/flags"; failures are dropped quietly, nothing is retried.

#include "Platform/AnalyticsClient.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QVariantMap>
#include <vector>

class QNetworkAccessManager;

namespace Platform {

class LinuxAnalyticsClient : public QObject, public AnalyticsClient {
    Q_OBJECT
public:
    LinuxAnalyticsClient();
    ~LinuxAnalyticsClient() override;

    void setup(const AnalyticsConfiguration &configuration) override;
    void capture(const QString &event, const AnalyticsProperties &properties) override;
    void optIn() override;
    void optOut() override;
    void reloadFeatureFlags(std::function<void()> completion) override;
    QVariant featureFlag(const QString &key) const override;

private:
    void scheduleFlush();
    void flush();
    QNetworkAccessManager &network();

    mutable QMutex m_mutex;
    AnalyticsConfiguration m_configuration;
    bool m_configured = false;
    std::vector<QJsonObject> m_queue;
    bool m_flushScheduled = false;
    QVariantMap m_flags;
    QNetworkAccessManager *m_network = nullptr;
};

} // namespace Platform
