#include "Sources/Reply/ReplyFeatureGate.h"

#include "Platform/AnalyticsClient.h"
#include "Sources/App/AppConfig.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QPointer>
#include <QVariant>

namespace Reply {

namespace {

bool isBool(const QVariant &value)
{
    return value.isValid() && value.typeId() == QMetaType::Bool;
}

} // namespace

QString ReplyFeatureGate::rawValue(Gate gate)
{
    switch (gate) {
    case Gate::replyLayer: return QStringLiteral("reply-layer-v1");
    case Gate::messages: return QStringLiteral("reply-messages-v1");
    case Gate::gmailSafari: return QStringLiteral("reply-gmail-safari-v1");
    case Gate::gmailChrome: return QStringLiteral("reply-gmail-chrome-v1");
    case Gate::linkedinSafari: return QStringLiteral("reply-linkedin-safari-v1");
    case Gate::linkedinChrome: return QStringLiteral("reply-linkedin-chrome-v1");
    case Gate::slack: break;
    }
    return QStringLiteral("reply-slack-v1");
}

std::optional<ReplyFeatureGate::Gate> ReplyFeatureGate::gateFromRawValue(const QString &raw)
{
    for (Gate gate : allGates)
        if (rawValue(gate) == raw)
            return gate;
    return std::nullopt;
}

QString ReplyFeatureGate::cacheKey(Gate gate)
{
    return QStringLiteral("reply.flag.cached.") + rawValue(gate);
}

ReplyFeatureGate::ReplyFeatureGate(Support::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    const bool bundleDefault = AppConfig::replyLayerDefaultEnabled();
    for (Gate gate : allGates) {
        // Only a stored Bool counts: a number or a text under the key is not
        // a cached switch.
        const QVariant cached = m_defaults.object(cacheKey(gate));
        m_values[gate] = isBool(cached) ? cached.toBool() : bundleDefault;
    }
}

bool ReplyFeatureGate::isOn(Gate gate) const
{
    const auto found = m_values.find(gate);
    return found != m_values.end() && found->second;
}

void ReplyFeatureGate::refresh()
{
    QPointer<ReplyFeatureGate> gate(this);
    QPointer<QObject> mainThreadContext(QCoreApplication::instance());
    Platform::AnalyticsClient::shared().reloadFeatureFlags([gate, mainThreadContext] {
        // The completion may run on any thread: applying always happens on
        // the main thread, and not at all once the gate is gone.
        if (!mainThreadContext)
            return;
        QMetaObject::invokeMethod(
            mainThreadContext,
            [gate] {
                if (gate)
                    gate->applyRemoteValues();
            },
            Qt::QueuedConnection);
    });
}

void ReplyFeatureGate::applyRemoteValues()
{
    const Platform::AnalyticsClient &client = Platform::AnalyticsClient::shared();
    for (Gate gate : allGates) {
        const QVariant flag = client.featureFlag(rawValue(gate));
        if (!isBool(flag))
            continue; // absent, or not a Bool: the gate stays as it was
        m_values[gate] = flag.toBool();
        m_defaults.setValue(cacheKey(gate), flag.toBool());
        emit valuesChanged();
    }
    if (!m_hasLoadedRemote) {
        m_hasLoadedRemote = true;
        emit hasLoadedRemoteChanged();
    }
}

} // namespace Reply
