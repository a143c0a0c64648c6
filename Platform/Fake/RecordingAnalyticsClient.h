#pragma once
// An analytics client for tests: records what the wrapper hands it and what
// a real client would send, serves flags set by the test, and completes flag
// reloads when the test says so.

#include "Platform/AnalyticsClient.h"

#include <QMutex>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace Platform {

class RecordingAnalyticsClient : public AnalyticsClient {
public:
    struct Event {
        QString name;
        AnalyticsProperties properties;
        bool operator==(const Event &) const = default;
    };

    void setup(const AnalyticsConfiguration &configuration) override;
    void capture(const QString &event, const AnalyticsProperties &properties) override;
    void optIn() override;
    void optOut() override;
    void reloadFeatureFlags(std::function<void()> completion) override;
    QVariant featureFlag(const QString &key) const override;

    // Installs a new recording client as the shared one and answers it.
    static std::shared_ptr<RecordingAnalyticsClient> install();

    std::optional<AnalyticsConfiguration> configuration() const;
    int setupCount() const;
    bool isOptedOut() const;
    // Every capture handed to the client, in order.
    std::vector<Event> captured() const;
    // The captures made while not opted out: what a real client would send.
    std::vector<Event> sent() const;
    // Names of the sent events, in order.
    QStringList sentNames() const;
    int optInCount() const;
    int optOutCount() const;

    void setFlag(const QString &key, const QVariant &value);
    int pendingReloads() const;
    // Calls every pending reload completion.
    void completeReloads();

private:
    mutable QMutex m_mutex;
    std::optional<AnalyticsConfiguration> m_configuration;
    int m_setups = 0;
    bool m_optedOut = false;
    std::vector<Event> m_captured;
    std::vector<Event> m_sent;
    int m_optIns = 0;
    int m_optOuts = 0;
    QVariantMap m_flags;
    std::vector<std::function<void()>> m_reloads;
};

} // namespace Platform
