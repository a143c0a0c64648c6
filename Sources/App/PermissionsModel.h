#pragma once
// The live permission states: microphone (an audio input exists),
// accessibility (the accessibility bus is on, judged together with the key
// watcher), full disk (the configured Messages database can be read, or
// none is configured) and, for analytics only, input monitoring (whether
// the session lets us watch keys). Refreshed when the application becomes
// active and when the key watcher's health changes; every state change is
// reported once to analytics.
//
// There are no privacy panes here: "Allow" for accessibility switches the
// desktop's accessibility on; the other three open our own permissions
// settings section. Main thread only.

#include "APPKit/Capture/PermissionPolicy.h"
#include "Platform/Permissions.h"

#include <QObject>
#include <functional>
#include <optional>

class PermissionsModel : public QObject {
    Q_OBJECT
public:
    enum class MicStatus { authorised, notDetermined, denied };

    struct Probes {
        std::function<MicStatus()> micStatus;
        std::function<Capture::AccessibilityFacts()> accessibilityFacts;
        std::function<Capture::FullDiskFacts()> fullDiskFacts;
        std::function<Platform::Permissions::InputMonitoring()> inputMonitoring;
        // Asks for the microphone; true when granted.
        std::function<bool()> requestMicrophone;
        // Switches accessibility on; true when the request went through.
        std::function<bool()> enableAccessibility;

        // Audio input present, trust from the accessibility bus (no watcher
        // facts), the "messages.databasePath" file, the session type.
        static Probes live();
    };

    // What the open-settings operations and relaunch use.
    struct Actions {
        // Shows our settings on the permissions section.
        std::function<void()> openPermissionsSettings;
        // Relaunch: stop taking hand-overs, start a new instance (an error
        // text on failure), take hand-overs again, quit.
        std::function<void()> stopListening;
        std::function<std::optional<QString>()> startNewInstance;
        std::function<void()> listenAgain;
        std::function<void()> quit;
    };

    explicit PermissionsModel(QObject *parent = nullptr);

    Capture::PermissionState microphone() const { return m_microphone; }
    Capture::PermissionState accessibility() const { return m_accessibility; }
    Capture::PermissionState fullDisk() const { return m_fullDisk; }
    bool micPromptSpent() const { return m_micPromptSpent; }

    Probes probes;
    Actions actions;

    // Refreshes once and, the first time, starts refreshing whenever the
    // application becomes active.
    void start();
    void refresh();
    void requestMicrophone();
    void openMicrophoneSettings();
    void openAccessibilitySettings();
    void openInputMonitoringSettings();
    void openFullDiskSettings();
    void relaunch();

    bool isObservingActivation() const { return m_observing; }

signals:
    void changed();

private:
    void set(Capture::PermissionState &field, Capture::PermissionState value);
    void report(const QString &permission, Capture::PermissionState state,
                std::optional<Capture::PermissionState> &previous);
    void recordAction(const QString &permission, const QString &outcome);

    Capture::PermissionState m_microphone = Capture::PermissionState::unknown;
    Capture::PermissionState m_accessibility = Capture::PermissionState::unknown;
    Capture::PermissionState m_fullDisk = Capture::PermissionState::unknown;
    bool m_micPromptSpent = false;
    bool m_observing = false;
    std::optional<Capture::PermissionState> m_reportedMicrophone, m_reportedAccessibility, m_reportedInputMonitoring,
        m_reportedFullDisk;
};
