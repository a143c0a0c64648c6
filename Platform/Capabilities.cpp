#include "Platform/Capabilities.h"

#include "APPKit/Support/UserDefaults.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace Platform {

namespace {

Q_LOGGING_CATEGORY(lcCapabilities, "com.larkspur.vellum.mac.capabilities")

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString gnomeInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");
constexpr int portalTimeoutMs = 500;

// Read answers wrap the value in one variant (ReadOne) or two (the older Read).
std::optional<bool> unwrapBool(QVariant value)
{
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return std::nullopt;
}

std::optional<bool> readAnimationsSetting(const QDBusConnection &bus)
{
    for (const QString &method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
        call << gnomeInterfaceNamespace << animationsKey;
        const QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return unwrapBool(reply.arguments().constFirst());
    }
    return std::nullopt;
}

} // namespace

Capabilities &Capabilities::shared()
{
    static Capabilities *instance = new Capabilities;
    return *instance;
}

Capabilities::Capabilities() = default;

bool Capabilities::has(Capability capability) const
{
    if (const auto &forced = m_overrides[static_cast<int>(capability)])
        return *forced;
    return systemValue(capability);
}

bool Capabilities::systemValue(Capability capability) const
{
    switch (capability) {
    case Capability::onDeviceModel:
    case Capability::nativeMessagesReplies:
    case Capability::openCalendarDay:
        return false;
    case Capability::messagesHistoryImport: {
        const auto path = Support::UserDefaults::standard().stringValue(QStringLiteral("messages.databasePath"));
        return path && !path->trimmed().isEmpty();
    }
    }
    return false;
}

bool Capabilities::reduceMotion() const
{
    if (m_reduceMotionOverride)
        return *m_reduceMotionOverride;
    if (!m_systemReduceMotion)
        readReduceMotion();
    return m_systemReduceMotion.value_or(false);
}

void Capabilities::readReduceMotion() const
{
    m_systemReduceMotion = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (const auto enabled = readAnimationsSetting(bus))
        m_systemReduceMotion = !*enabled;
    else
        qCDebug(lcCapabilities) << "desktop animation setting not readable; reduce motion off";
    if (!m_subscribed) {
        m_subscribed = true;
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                    const_cast<Capabilities *>(this),
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
}

void Capabilities::applyAnimationsSetting(bool enableAnimations)
{
    const bool before = reduceMotion();
    m_systemReduceMotion = !enableAnimations;
    if (reduceMotion() != before)
        emit reduceMotionChanged(reduceMotion());
}

void Capabilities::onSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value)
{
    if (settingNamespace != gnomeInterfaceNamespace || key != animationsKey)
        return;
    if (const auto enabled = unwrapBool(QVariant::fromValue(value)))
        applyAnimationsSetting(*enabled);
}

void Capabilities::setOverride(Capability capability, std::optional<bool> value)
{
    m_overrides[static_cast<int>(capability)] = value;
}

void Capabilities::setReduceMotionOverride(std::optional<bool> value)
{
    const bool before = reduceMotion();
    m_reduceMotionOverride = value;
    if (reduceMotion() != before)
        emit reduceMotionChanged(reduceMotion());
}

void Capabilities::clearOverrides()
{
    for (auto &value : m_overrides)
        value.reset();
    setReduceMotionOverride(std::nullopt);
}

} // namespace Platform
