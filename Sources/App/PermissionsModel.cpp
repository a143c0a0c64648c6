#include "Sources/App/PermissionsModel.h"

#include "APPKit/Support/UserDefaults.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Sources/Services/Analytics.h"

#include <QGuiApplication>

using Capture::PermissionState;

namespace {

PermissionState micState(PermissionsModel::MicStatus status)
{
    switch (status) {
    case PermissionsModel::MicStatus::authorised: return PermissionState::granted;
    case PermissionsModel::MicStatus::notDetermined: return PermissionState::unknown;
    case PermissionsModel::MicStatus::denied: return PermissionState::denied;
    }
    return PermissionState::unknown;
}

Platform::AtspiAccessibility &accessibilityBus()
{
    static Platform::AtspiAccessibility bus;
    return bus;
}

} // namespace

PermissionsModel::Probes PermissionsModel::Probes::live()
{
    Probes p;
    p.micStatus = [] { return Platform::Permissions::audioInputPresent() ? MicStatus::authorised : MicStatus::denied; };
    p.accessibilityFacts = [] { return Capture::AccessibilityFacts{accessibilityBus().isTrusted(), false, false}; };
    p.fullDiskFacts = [] {
        const QString path =
            Support::UserDefaults::standard().stringValue(QStringLiteral("messages.databasePath")).value_or(QString());
        if (path.trimmed().isEmpty())
            return Capture::FullDiskFacts{false, true};
        switch (Platform::Permissions::readAccess(path)) {
        case Platform::Permissions::FileAccess::readable: return Capture::FullDiskFacts{true, false};
        case Platform::Permissions::FileAccess::missing: return Capture::FullDiskFacts{false, true};
        case Platform::Permissions::FileAccess::unreadable: break;
        }
        return Capture::FullDiskFacts{false, false};
    };
    p.inputMonitoring = [] { return Platform::Permissions::inputMonitoring(); };
    p.requestMicrophone = [] { return Platform::Permissions::audioInputPresent(); };
    p.enableAccessibility = [] { return accessibilityBus().requestTrust(); };
    return p;
}

PermissionsModel::PermissionsModel(QObject *parent) : QObject(parent), probes(Probes::live()) {}

void PermissionsModel::start()
{
    refresh();
    if (m_observing)
        return;
    m_observing = true;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refresh();
        });
    }
}

void PermissionsModel::set(PermissionState &field, PermissionState value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void PermissionsModel::report(const QString &permission, PermissionState state,
                              std::optional<PermissionState> &previous)
{
    if (previous == state)
        return;
    previous = state;
    Analytics::capture(QStringLiteral("permission_state"),
                       {{"permission", permission}, {"state", Capture::analyticsText(state)}});
}

void PermissionsModel::refresh()
{
    set(m_microphone, micState(probes.micStatus()));
    set(m_accessibility, Capture::PermissionPolicy::accessibility(probes.accessibilityFacts()));
    set(m_fullDisk, Capture::PermissionPolicy::fullDisk(probes.fullDiskFacts()));
    report(QStringLiteral("microphone"), m_microphone, m_reportedMicrophone);
    report(QStringLiteral("accessibility"), m_accessibility, m_reportedAccessibility);
    const auto input = probes.inputMonitoring();
    report(QStringLiteral("input_monitoring"),
           input == Platform::Permissions::InputMonitoring::denied ? PermissionState::denied : PermissionState::granted,
           m_reportedInputMonitoring);
    report(QStringLiteral("full_disk"), m_fullDisk, m_reportedFullDisk);
}

void PermissionsModel::recordAction(const QString &permission, const QString &outcome)
{
    Analytics::capture(QStringLiteral("permission_action"), {{"permission", permission}, {"outcome", outcome}});
}

void PermissionsModel::requestMicrophone()
{
    recordAction(QStringLiteral("microphone"), QStringLiteral("requested"));
    if (!m_micPromptSpent) {
        m_micPromptSpent = true;
        emit changed();
    }
    const bool granted = probes.requestMicrophone && probes.requestMicrophone();
    set(m_microphone, granted ? PermissionState::granted : PermissionState::denied);
    recordAction(QStringLiteral("microphone"), granted ? QStringLiteral("granted") : QStringLiteral("denied"));
    report(QStringLiteral("microphone"), m_microphone, m_reportedMicrophone);
}

void PermissionsModel::openMicrophoneSettings()
{
    recordAction(QStringLiteral("microphone"), QStringLiteral("settings_opened"));
    if (actions.openPermissionsSettings)
        actions.openPermissionsSettings();
}

void PermissionsModel::openAccessibilitySettings()
{
    recordAction(QStringLiteral("accessibility"), QStringLiteral("settings_opened"));
    if (!probes.enableAccessibility || !probes.enableAccessibility())
        Analytics::failure(QStringLiteral("settings_url_open_failed"), QStringLiteral("org.a11y.Status.IsEnabled"));
    refresh();
}

void PermissionsModel::openInputMonitoringSettings()
{
    recordAction(QStringLiteral("input_monitoring"), QStringLiteral("settings_opened"));
    if (actions.openPermissionsSettings)
        actions.openPermissionsSettings();
}

void PermissionsModel::openFullDiskSettings()
{
    recordAction(QStringLiteral("full_disk"), QStringLiteral("settings_opened"));
    if (actions.openPermissionsSettings)
        actions.openPermissionsSettings();
}

void PermissionsModel::relaunch()
{
    // The new instance must not find this one still taking hand-overs, or it
    // would pass its start on to us and leave.
    if (actions.stopListening)
        actions.stopListening();
    const std::optional<QString> error =
        actions.startNewInstance ? actions.startNewInstance() : std::optional<QString>(QStringLiteral("no launcher"));
    if (error) {
        if (actions.listenAgain)
            actions.listenAgain();
        Analytics::failure(QStringLiteral("relaunch_failed"), *error);
        return;
    }
    if (actions.quit)
        actions.quit();
}
