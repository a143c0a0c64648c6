#pragma once
// What each settings section shows, as plain values computed from a snapshot
// of the state it reads: titles, help texts, which switches are enabled,
// which button stands where and what it does. The widgets only bind these
// values and forward presses, so everything a user can see is decided here.

#include "APPKit/Capture/PermissionPolicy.h"
#include "Platform/AnalyticsClient.h"
#include "Sources/App/EvidenceExportDocument.h"
#include "Sources/App/Navigation.h"
#include "Sources/Capture/HotkeyTap.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/Notes/NotesSync.h"
#include "Sources/Reply/GmailHistoryService.h"
#include "Sources/Services/AccountService.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace SettingsSections {

using Section = Navigation::SettingsSection;

// ---- overlay ----
// The open section: the navigation's, or general while none is set.
Section current(const std::optional<Section> &section);
QString title(Section section);
QString symbolName(Section section);
// "Crayoned " and the version, or an em dash when the version is missing or blank.
QString versionLine(const std::optional<QString> &version);

// ---- e-mail sign-in form ----
// Keeps the first six characters worth one decimal digit, as ASCII digits.
QString filterCode(const QString &typed);
struct EmailForm {
    enum class Stage { address, code };
    Stage stage = Stage::address;
    QString codeMessage; // the code stage's sentence naming the address
    bool sendEnabled = false;
    bool signInEnabled = false;
    bool progress = false;
    std::optional<QString> error;
};
EmailForm emailForm(const EmailFlow &flow, bool busy, const std::optional<QString> &lastError, const QString &email,
                    const QString &code);

// ---- general ----
struct SwitchRow {
    QString title;
    QString help;
    bool value = false;
    bool enabled = true;
};
struct GeneralSnapshot {
    bool contextualReplies = true;
    bool cloudReplies = false;
    bool gmail = true;
    bool linkedIn = true;
    bool messages = true;
    bool detectCommitments = true;
    bool captureSourceContext = true;
    bool nativeMessagesReplies = false; // the capability
    bool onDeviceModel = false;         // the capability
    bool inputWatchable = true;         // false where typing can't be watched (Wayland)
    std::optional<QString> unavailableReason; // the reply generator's, when not ready
    QStringList competingApps;
    bool canCheckForUpdates = false;
    QString legend;
};
struct General {
    SwitchRow replies, cloud, gmail, linkedIn, messages, detectCommitments, captureSourceContext;
    std::optional<QString> readinessWarning;
    QString keycap;
    QString hotkeyHelp;
    std::optional<QString> competingWarning;
    QString firstRunHelp;
    QString updatesHelp;
    bool checkNowEnabled = false;
};
General general(const GeneralSnapshot &s);
QString competingWarning(const QStringList &names, const QString &legend);
// The analytics properties of a reply mode change from the settings.
Platform::AnalyticsProperties replyModeProperties(bool cloud);

// ---- Gmail history row ----
struct GmailRow {
    enum class Form { none, checking, connecting, offer, toggle };
    enum class Action { none, retry, cancel, connect };
    Form form = Form::none;
    QString text;                    // checking/connecting line, offer help, switch help
    std::optional<QString> errorLine; // offer form only
    QString buttonTitle;
    Action action = Action::none;
    bool enabled = false; // the switch
};
GmailRow gmailRow(const Reply::GmailHistoryService::State &state, const std::optional<QString> &lastError,
                  bool historyEnabled);

// ---- permissions ----
enum class PermissionAction { none, requestMicrophone, refresh, relaunch, reinstallTap, openAccessibility,
                              requestCalendar };
struct PermissionCard {
    QString title;
    QString symbol;
    Capture::PermissionState state = Capture::PermissionState::unknown;
    QString fix;             // the explanation line as shown
    std::optional<QString> button; // none when granted ("Allowed" shows)
    PermissionAction action = PermissionAction::none;
};
struct PermissionsSnapshot {
    Capture::PermissionState microphone = Capture::PermissionState::unknown;
    Capture::PermissionState accessibility = Capture::PermissionState::unknown;
    Capture::PermissionState fullDisk = Capture::PermissionState::unknown;
    bool micPromptSpent = false;
    bool calendarGranted = false;
    Capture::HotkeyTap::Health tapHealth = Capture::HotkeyTap::Health::running;
    bool messagesHistoryImport = false; // the capability: a Messages database is configured
    QString legend;
};
std::vector<PermissionCard> permissionCards(const PermissionsSnapshot &s);

struct GoogleRow {
    enum class Action { none, retry, cancel, connect, disconnect };
    bool shown = false;
    QString detail;
    QString buttonTitle;
    bool progress = false;
    Action action = Action::none;
};
GoogleRow googleRow(const GoogleCalendarService::State &state, const std::optional<QString> &lastError);

// ---- privacy ----
QString dataFlowText(bool cloudReplies);
QString analyticsDescription(const std::optional<QString> &analyticsHost);
// The export line after an outcome; nothing changes on a cancel.
std::optional<QString> exportStatus(const std::optional<QString> &previous, EvidenceExportOutcome::Kind kind);

// ---- board ----
struct BoardSnapshot {
    bool demoMode = false;
    bool importMessages = false;
    bool demoSeeded = false;   // the demo week is on the real board
    bool tourShowing = false;  // an onboarding step is set
    bool messagesHistoryImport = false;
};
struct BoardSection {
    SwitchRow demo;
    QString demoDataTitle;
    QString demoDataHelp;
    QString demoButton; // "Add" or "Remove"
    bool demoButtonEnabled = true;
    std::optional<SwitchRow> importMessages;
};
BoardSection board(const BoardSnapshot &s);

// ---- board recovery ----
enum class StatusTone { secondary, accent, hold };
StatusTone recoveryTone(const std::optional<QString> &status);
struct RecoveryResult {
    bool clearInput = false;
    QString status;
    QString analyticsOutcome;
};
RecoveryResult importResult(NotesSync::RecoveryImportOutcome outcome);
RecoveryResult copyResult(NotesSync::RecoveryCopyOutcome outcome);
bool canCopyRecoveryCode(const std::optional<NotesSync::Issue> &issue);
bool canVerifyRecoveryCode(const QString &input, bool busy);

// ---- account ----
struct AccountSnapshot {
    AccountState state;
    std::optional<NotesSync::Issue> issue;
    bool appleConfigured = false;
    bool googleConfigured = false;
    bool browserSignInPending = false;
};
struct Account {
    bool signedIn = false;
    // signed in
    QString secondLine;
    StatusTone dot = StatusTone::accent;
    std::optional<QString> warning; // with "Retry key sync"
    // signed out
    QString signInHelp;
    bool apple = false;
    bool google = false;
    std::optional<QString> pendingLine; // with "Cancel"
};
Account account(const AccountSnapshot &s);

} // namespace SettingsSections
