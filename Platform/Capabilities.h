#pragma once
// What this system can do, by name. Callers ask for a capability instead of
// comparing system versions; tests set each answer.
//
// On Linux: no on-device language model, no native Messages replies and no
// calendar application that opens at a day; Messages history import only when
// a Messages database path is configured; reduce motion from the desktop's
// animation switch as the desktop portal's Settings interface reports it
// (GNOME "enable-animations" off = reduce motion), else off.

#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace Platform {

enum class Capability {
    onDeviceModel,          // an on-device language model layer
    nativeMessagesReplies,  // sending a reply through the Messages application
    messagesHistoryImport,  // importing history from a Messages database
    openCalendarDay,        // opening the calendar application at a given day
};

class Capabilities : public QObject {
    Q_OBJECT
public:
    // The process-wide instance (created on first use, on the main thread).
    static Capabilities &shared();

    bool has(Capability capability) const;
    // Whether the desktop asks applications to avoid animation. Read once
    // from the portal and then kept current through its change signal.
    bool reduceMotion() const;

    // Tests: force an answer, or give it back to the system (nullopt).
    void setOverride(Capability capability, std::optional<bool> value);
    void setReduceMotionOverride(std::optional<bool> value);
    void clearOverrides();

signals:
    void reduceMotionChanged(bool reduceMotion);

private slots:
    void onSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value);

private:
    Capabilities();
    bool systemValue(Capability capability) const;
    void readReduceMotion() const;
    void applyAnimationsSetting(bool enableAnimations);

    std::optional<bool> m_overrides[4];
    std::optional<bool> m_reduceMotionOverride;
    mutable std::optional<bool> m_systemReduceMotion;
    mutable bool m_subscribed = false;
};

} // namespace Platform
