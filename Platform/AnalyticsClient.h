#pragma once
// The product-analytics client: configured once at launch, then captures
// events, opts in and out, and serves remote feature flags. The live client
// is our own small one and stays inactive while no endpoint is configured.

#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace Platform {

// An event property: a text, an integer or a Bool.
using AnalyticsValue = std::variant<QString, qint64, bool>;
using AnalyticsProperties = std::map<QString, AnalyticsValue>;

// "[key: value, ...]" in key order, texts quoted; for log lines.
QString describe(const AnalyticsProperties &properties);

struct AnalyticsConfiguration {
    QString projectToken;
    // Where events go; absent means the client's default endpoint.
    std::optional<QUrl> host;
    // While set, nothing is sent.
    bool optOut = false;
    // Events of the client's own at launch and activation.
    bool captureApplicationLifecycleEvents = true;
    bool captureScreenViews = true;
};

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    virtual void setup(const AnalyticsConfiguration &configuration) = 0;
    // Queued and sent by the client; nothing is reported back.
    virtual void capture(const QString &event, const AnalyticsProperties &properties) = 0;
    virtual void optIn() = 0;
    virtual void optOut() = 0;
    // Reloads the remote feature flags and then calls `completion` once, on
    // any thread.
    virtual void reloadFeatureFlags(std::function<void()> completion) = 0;
    // The current value of one flag (a Bool or another JSON-like value), or an
    // invalid QVariant when the flag is unknown. Reading is not an event.
    virtual QVariant featureFlag(const QString &key) const = 0;

    // The process-wide client: the live one unless a test installed another.
    static AnalyticsClient &shared();
    // Installs `client` as the shared one; null restores the live client.
    static void setShared(std::shared_ptr<AnalyticsClient> client);
};

} // namespace Platform
