#pragma once
// What the tour panel shows, decided from one snapshot of the state it reads:
// the step's texts, its status lines with their buttons, the controls and the
// dots. A pure function, so every line can be checked without drawing.

#include "APPKit/Capture/PermissionPolicy.h"
#include "Platform/Permissions.h"
#include "Sources/Capture/HotkeyTap.h"
#include "Sources/Onboarding/OnboardingModel.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Onboarding {

// Everything the panel reads, taken when it is built.
struct Snapshot {
    std::optional<OnboardingModel::Step> step;
    OnboardingModel::ReplyProgress replyProgress = OnboardingModel::ReplyProgress::waiting;
    bool introDone = false;
    bool canAdvance = true; // the model's, with insertion required only where Tab can insert
    Capture::HotkeyTap::Health tapHealth = Capture::HotkeyTap::Health::unauthorised;
    QStringList competingApps;
    Capture::PermissionState accessibility = Capture::PermissionState::unknown;
    Capture::PermissionState microphone = Capture::PermissionState::unknown;
    // Asked at each build: denied where the session can't watch keys (Wayland).
    Platform::Permissions::InputMonitoring inputMonitoring = Platform::Permissions::InputMonitoring::granted;
    bool calendarGranted = false;
    bool contextualRepliesEnabled = true;
    bool cloudRepliesEnabled = false;
    bool replyLayerEnabled = false;
    std::optional<QString> readinessReason; // absent: replies are ready
    QString legend;                         // the hold key's ("Right Ctrl")

    // Where keys can't be watched, Tab can't insert a reply.
    bool tabInsertion() const { return inputMonitoring != Platform::Permissions::InputMonitoring::denied; }
};

enum class Action {
    back,
    skip,
    advance,
    reinstallTap,
    openInputMonitoringSettings,
    openAccessibilitySettings,
    useCloudReplies,
    openPracticeConversation,
    allowCalendar,
};

enum class Tone { ink, inkSecondary, accent, hold };

struct Button {
    QString title;
    Action action;
    bool semibold = false;
    bool operator==(const Button &) const = default;
};

struct Line {
    enum class Kind { hotkey, replyStatus, cloudChoice, practice, voice, calendar };
    Kind kind;
    QString symbol;
    Tone symbolTone = Tone::inkSecondary;
    QString text;
    Tone textTone = Tone::inkSecondary;
    bool wraps = false;
    std::vector<Button> buttons;     // after the text
    std::vector<Button> leadButtons; // before the text (the practice button)
    bool appIcon = false;            // the calendar application's icon leads
    QString trailingSymbol;          // a symbol after the text
};

struct Shortcut {
    QString key;
    QString title;
    QString subtitle;
    bool operator==(const Shortcut &) const = default;
};

struct Content {
    bool curtain = false; // the wordmark curtain instead of the panel
    bool panel = false;
    QString symbol;
    QString header;
    QString title;
    QString body;
    int dotsFilled = 0; // steps up to and including the current one
    std::vector<Shortcut> shortcuts; // empty, or Tab (where it inserts) and the hold key
    std::vector<Line> lines;
    bool back = false;
    bool skip = false;
    QString primaryTitle;
    bool primaryEnabled = true;
    QString primaryHelp;
};

// The reply coordinator's readiness until its first probe answered.
inline const QString checkingReadiness = QStringLiteral("Checking on-device reply availability.");

Content content(const Snapshot &snapshot);

// The single lines, for the panel and for tests.
Line hotkeyLine(const Snapshot &snapshot);
Line replyStatusLine(const Snapshot &snapshot);
std::optional<Line> cloudReplyChoiceLine(const Snapshot &snapshot);

} // namespace Onboarding
