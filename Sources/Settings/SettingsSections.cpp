#include "Sources/Settings/SettingsSections.h"

#include "APPKit/Support/Text.h"
#include "Sources/Settings/SettingsWording.h"

namespace SettingsSections {

namespace {

// An address that is missing or only blanks counts as none.
std::optional<QString> presentText(const std::optional<QString> &text)
{
    if (!text || Support::Text::trimmedWhitespaceAndNewlines(*text).isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// ---- overlay ----

Section current(const std::optional<Section> &section) { return section.value_or(Section::general); }

QString title(Section section)
{
    switch (section) {
    case Section::general: return QStringLiteral("General");
    case Section::permissions: return QStringLiteral("Permissions");
    case Section::board: return QStringLiteral("Board");
    case Section::privacy: return QStringLiteral("Privacy");
    case Section::account: return QStringLiteral("Account");
    }
    return {};
}

QString symbolName(Section section)
{
    switch (section) {
    case Section::general: return QStringLiteral("slider.horizontal.3");
    case Section::permissions: return QStringLiteral("hand.raised");
    case Section::board: return QStringLiteral("rectangle.stack");
    case Section::privacy: return QStringLiteral("lock.shield");
    case Section::account: return QStringLiteral("person.crop.circle");
    }
    return {};
}

QString versionLine(const std::optional<QString> &version)
{
    const auto shown = presentText(version);
    return QStringLiteral("Crayoned ") + (shown ? *shown : QStringLiteral("\u2014"));
}

// ---- e-mail sign-in form ----

QString filterCode(const QString &typed)
{
    QString kept;
    for (const char32_t c : typed.toUcs4()) {
        if (kept.size() == 6)
            break;
        // Only characters worth exactly one decimal digit: a fraction or a
        // numeral worth ten would change the code.
        const int digit = QChar::digitValue(c);
        if (digit >= 0 && digit <= 9)
            kept.append(QChar(u'0' + digit));
    }
    return kept;
}

EmailForm emailForm(const EmailFlow &flow, bool busy, const std::optional<QString> &lastError, const QString &email,
                    const QString &code)
{
    EmailForm form;
    form.progress = busy;
    form.error = lastError;
    switch (flow.step) {
    case EmailFlow::Step::idle:
    case EmailFlow::Step::sending:
        form.stage = EmailForm::Stage::address;
        form.sendEnabled = !busy && !email.isEmpty();
        break;
    case EmailFlow::Step::codeSent:
    case EmailFlow::Step::verifying:
        form.stage = EmailForm::Stage::code;
        form.codeMessage = QStringLiteral("We emailed a six-digit code to %1. It expires in ten minutes.").arg(flow.email);
        form.signInEnabled = !busy && code.size() == 6;
        break;
    }
    return form;
}

// ---- general ----

QString competingWarning(const QStringList &names, const QString &legend)
{
    return QStringLiteral("Also running: %1. Quit it or change its shortcut so only one app owns %2.")
        .arg(names.join(QStringLiteral(", ")), legend);
}

Platform::AnalyticsProperties replyModeProperties(bool cloud)
{
    return {{QStringLiteral("mode"), cloud ? QStringLiteral("cloud") : QStringLiteral("local")},
            {QStringLiteral("surface"), QStringLiteral("settings")}};
}

General general(const GeneralSnapshot &s)
{
    General g;
    const bool on = s.contextualReplies;
    QString repliesHelp = QStringLiteral("Reads only the visible, supported conversation and prepares a reply in the "
                                         "mode below. Tab inserts it; Crayoned never sends it.");
    if (!s.inputWatchable)
        repliesHelp += QLatin1Char(' ') + SettingsWording::tabCantInsert();
    g.replies = {QStringLiteral("Replies in your apps"), repliesHelp, on, true};
    g.cloud = {QStringLiteral("Best quality replies (cloud)"),
               s.cloudReplies ? QStringLiteral("On \u2014 the bounded visible thread and selected facts go to Crayoned "
                                               "and Anthropic Claude. No screenshot, raw Accessibility tree, "
                                               "conversation identity or full history is sent.")
                              : (s.onDeviceModel ? SettingsWording::cloudOffLocalModel()
                                                 : SettingsWording::cloudOffNoLocalModel()),
               s.cloudReplies, on};
    g.gmail = {QStringLiteral("Gmail"), SettingsWording::gmailHelp(), s.gmail, on};
    g.linkedIn = {QStringLiteral("LinkedIn"), SettingsWording::linkedInHelp(), s.linkedIn, on};
    g.messages = {QStringLiteral("Messages"),
                  s.nativeMessagesReplies
                      ? QStringLiteral("Initial native adapter for iMessage on computers using English Accessibility "
                                       "labels. Turn this off to exclude Messages from reply preparation.")
                      : SettingsWording::messagesRepliesUnavailable(),
                  s.messages, on && s.nativeMessagesReplies};
    g.readinessWarning = s.unavailableReason;
    g.keycap = s.legend;
    g.hotkeyHelp = SettingsWording::hotkeyHelp(s.legend);
    if (!s.competingApps.isEmpty())
        g.competingWarning = competingWarning(s.competingApps, s.legend);
    g.detectCommitments = {QStringLiteral("Detect commitments"),
                           QStringLiteral("When you say you'll do something, Crayoned keeps a card \u2014 the promise "
                                          "in your words, where you said it, and the next step. When it isn't sure, it "
                                          "does nothing."),
                           s.detectCommitments, true};
    g.captureSourceContext = {QStringLiteral("Capture source context"),
                              QStringLiteral("Reads the app and conversation you're dictating into, through "
                                             "Accessibility \u2014 never screenshots, never screen recording."),
                              s.captureSourceContext, true};
    g.firstRunHelp = QStringLiteral("Replay reply setup and the permission walkthrough. Your messages and cards are "
                                    "left alone.");
    g.updatesHelp = SettingsWording::updatesHelp();
    g.checkNowEnabled = s.canCheckForUpdates;
    return g;
}

// ---- Gmail history row ----

GmailRow gmailRow(const Reply::GmailHistoryService::State &state, const std::optional<QString> &lastError,
                  bool historyEnabled)
{
    using Kind = Reply::GmailHistoryService::State::Kind;
    GmailRow row;
    switch (state.kind) {
    case Kind::notConfigured:
        break;
    case Kind::unknown:
        row.form = GmailRow::Form::checking;
        row.text = lastError.value_or(QStringLiteral("Checking optional Gmail history\u2026"));
        row.buttonTitle = QStringLiteral("Retry");
        row.action = GmailRow::Action::retry;
        break;
    case Kind::connecting:
        row.form = GmailRow::Form::connecting;
        row.text = QStringLiteral("Finish the Gmail permission in your browser\u2026");
        row.buttonTitle = QStringLiteral("Cancel");
        row.action = GmailRow::Action::cancel;
        break;
    case Kind::disconnected:
    case Kind::failed:
        row.form = GmailRow::Form::offer;
        row.text = QStringLiteral("Optional separate permission. When you open a Gmail reply, Crayoned retrieves only "
                                  "that thread through its server. Names, addresses, subject, labels and recipient "
                                  "headers are omitted; a bounded five-minute cache stays on this computer. It never "
                                  "scans or stores your inbox.");
        row.errorLine = lastError;
        row.buttonTitle = QStringLiteral("Connect\u2026");
        row.action = GmailRow::Action::connect;
        break;
    case Kind::connected: {
        row.form = GmailRow::Form::toggle;
        const QString tail = QStringLiteral("Only the thread you open is retrieved; turning this off clears the local "
                                            "cache.");
        const auto email = presentText(state.email);
        row.text = email ? QStringLiteral("Connected as %1. ").arg(*email) + tail : tail;
        row.enabled = historyEnabled;
        break;
    }
    }
    return row;
}

// ---- permissions ----

std::vector<PermissionCard> permissionCards(const PermissionsSnapshot &s)
{
    using State = Capture::PermissionState;
    const bool tapDead = s.tapHealth == Capture::HotkeyTap::Health::dead;
    std::vector<PermissionCard> cards;

    PermissionCard mic{QStringLiteral("Microphone"), QStringLiteral("mic.fill"), s.microphone,
                       s.microphone == State::denied ? SettingsWording::noMicrophone()
                                                     : SettingsWording::microphoneFix(s.legend),
                       {}, {}};
    const bool micSpent = s.micPromptSpent || s.microphone == State::denied;
    mic.button = micSpent ? SettingsWording::checkAgain() : QStringLiteral("Allow");
    mic.action = micSpent ? PermissionAction::refresh : PermissionAction::requestMicrophone;
    cards.push_back(mic);

    PermissionCard ax{QStringLiteral("Accessibility"), QStringLiteral("accessibility"), s.accessibility,
                      tapDead ? SettingsWording::tapDeadFix(s.legend) : SettingsWording::accessibilityFix(s.legend),
                      tapDead ? QStringLiteral("Re-enable") : QStringLiteral("Allow"), {}};
    ax.action = s.accessibility == State::grantedPendingRelaunch ? PermissionAction::relaunch
                : tapDead                                       ? PermissionAction::reinstallTap
                                                                : PermissionAction::openAccessibility;
    cards.push_back(ax);

    if (s.messagesHistoryImport)
        cards.push_back({SettingsWording::messagesDatabaseTitle(), QStringLiteral("internaldrive"), s.fullDisk,
                         SettingsWording::messagesDatabaseFix(), SettingsWording::checkAgain(),
                         PermissionAction::refresh});

    cards.push_back({SettingsWording::calendarTitle(), QStringLiteral("calendar"),
                     s.calendarGranted ? State::granted : State::denied,
                     QStringLiteral("Read to know when you're free; holds go in Crayoned's own calendar."),
                     QStringLiteral("Allow"), PermissionAction::requestCalendar});

    // The trailing control follows the state the same way for every card.
    for (PermissionCard &card : cards) {
        if (card.state == State::granted) {
            card.button.reset();
        } else if (card.state == State::grantedPendingRelaunch) {
            card.fix = QStringLiteral("Granted \u2014 Crayoned needs to restart before it can use it.");
            card.button = QStringLiteral("Restart Crayoned");
        }
    }
    return cards;
}

GoogleRow googleRow(const GoogleCalendarService::State &state, const std::optional<QString> &lastError)
{
    using Kind = GoogleCalendarService::State::Kind;
    GoogleRow row;
    row.shown = state.kind != Kind::notConfigured;
    switch (state.kind) {
    case Kind::notConfigured:
        break;
    case Kind::unknown:
        row.detail = lastError.value_or(QStringLiteral("Checking calendar connection\u2026"));
        row.buttonTitle = QStringLiteral("Retry");
        row.action = GoogleRow::Action::retry;
        break;
    case Kind::connecting:
        row.detail = QStringLiteral("Finish in your browser \u2014 this updates by itself.");
        row.buttonTitle = QStringLiteral("Cancel");
        row.progress = true;
        row.action = GoogleRow::Action::cancel;
        break;
    case Kind::disconnected:
        row.detail = QStringLiteral("Add your Google calendars so free time accounts for both.");
        row.buttonTitle = QStringLiteral("Connect");
        row.action = GoogleRow::Action::connect;
        break;
    case Kind::failed:
        row.detail = state.message;
        row.buttonTitle = QStringLiteral("Connect");
        row.action = GoogleRow::Action::connect;
        break;
    case Kind::connected: {
        const auto email = presentText(state.email);
        row.detail = email ? QStringLiteral("Connected as ") + *email + QLatin1Char('.') : QStringLiteral("Connected.");
        row.buttonTitle = QStringLiteral("Disconnect");
        row.action = GoogleRow::Action::disconnect;
        break;
    }
    }
    return row;
}

// ---- privacy ----

QString dataFlowText(bool cloudReplies)
{
    const QString first =
        cloudReplies
            ? QStringLiteral("Cloud reply mode is on. For each supported conversation you focus, Crayoned locally "
                             "selects a bounded visible thread plus only the verified calendar facts and sourced "
                             "evidence relevant to that reply, then sends that packet to Crayoned and Anthropic "
                             "Claude. It never sends a screenshot, raw Accessibility tree, window title, contact "
                             "identifier, conversation identity or full message history. The returned draft is "
                             "checked locally and is not sent to the other person; Tab inserts only into the same "
                             "verified composer and you review and send.")
            : SettingsWording::privateModeParagraph();
    const QStringList paragraphs{
        first,
        QStringLiteral("Optional exact-thread Gmail history is a separate path. With its separate Google permission, "
                       "opening a Gmail reply sends that thread identifier to Crayoned; Crayoned retrieves only that "
                       "thread and returns a bounded packet without Gmail names, addresses, subject, labels or "
                       "recipient headers. It does not scan or store the inbox. This computer caches the packet for "
                       "five minutes. Private reply mode uses it locally; cloud reply mode can include the relevant "
                       "bounded text as sourced evidence sent to Crayoned and Anthropic Claude."),
        QStringLiteral("In both modes, a local identity sidecar stores only salted one-way turn hashes so same-named "
                       "conversations are not merged; it stores no message text. Calendar grounding uses fresh "
                       "free/busy facts when available, never event titles."),
        QStringLiteral("Dictation is a separate path. Audio is transcribed in transit by the named provider and "
                       "discarded, then the text is sent to our server and a named model provider for cleanup and "
                       "detection; neither retains it. Source text captured from the app you dictate into stays in a "
                       "local sidecar. The promise, next step and source metadata can sync between your devices "
                       "end-to-end encrypted \u2014 we can't read them."),
        QStringLiteral("The optional Messages-history importer is separate again. It reads only messages you already "
                       "sent, from the configured Messages database on this computer, never the other person's "
                       "messages, and works them out locally. Nothing it reads is sent to our server or a model "
                       "provider."),
        SettingsWording::updatesParagraph(),
    };
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString analyticsDescription(const std::optional<QString> &analyticsHost)
{
    const auto host = presentText(analyticsHost);
    if (!host)
        return SettingsWording::noAnalyticsService();
    return QStringLiteral("Sends only counts, timings, feature states and error categories to %1. Never message or "
                          "reply text, transcripts, names, handles, window titles or screenshots. Turn this off to "
                          "stop new analytics collection.")
        .arg(*host);
}

std::optional<QString> exportStatus(const std::optional<QString> &previous, EvidenceExportOutcome::Kind kind)
{
    switch (kind) {
    case EvidenceExportOutcome::Kind::saved: return QStringLiteral("Export saved.");
    case EvidenceExportOutcome::Kind::failed: return QStringLiteral("Couldn\u2019t save the export.");
    case EvidenceExportOutcome::Kind::cancelled: return previous;
    }
    return previous;
}

// ---- board ----

BoardSection board(const BoardSnapshot &s)
{
    BoardSection b;
    b.demo = {QStringLiteral("Demo Board"),
              QStringLiteral("Shows a made-up week of dictations and cards, for screenshots and video. It lives in its "
                             "own file \u2014 your real Board is untouched, nothing syncs, and no calendar holds are "
                             "placed."),
              s.demoMode, true};
    b.demoDataTitle = QStringLiteral("Demo data on your real Board");
    b.demoDataHelp = SettingsWording::demoDataHelp();
    b.demoButton = s.demoSeeded ? QStringLiteral("Remove") : QStringLiteral("Add");
    b.demoButtonEnabled = s.demoSeeded || !s.tourShowing;
    if (s.messagesHistoryImport)
        b.importMessages = SwitchRow{QStringLiteral("Find promises in your messages"),
                                     SettingsWording::importMessagesHelp(), s.importMessages, true};
    return b;
}

// ---- board recovery ----

StatusTone recoveryTone(const std::optional<QString> &status)
{
    if (!status)
        return StatusTone::secondary;
    if (status->startsWith(QStringLiteral("Board connected")))
        return StatusTone::accent;
    if (status->startsWith(QStringLiteral("Recovery code copied")))
        return StatusTone::secondary;
    return StatusTone::hold;
}

RecoveryResult importResult(NotesSync::RecoveryImportOutcome outcome)
{
    using O = NotesSync::RecoveryImportOutcome;
    switch (outcome) {
    case O::succeeded: return {true, QStringLiteral("Board connected and synced."), QStringLiteral("succeeded")};
    case O::savedOffline:
        return {true, QStringLiteral("Code saved. Sync is offline; Crayoned will retry."),
                QStringLiteral("saved_offline")};
    case O::invalid:
        return {false, QStringLiteral("That recovery code is damaged or incomplete."), QStringLiteral("invalid")};
    case O::wrongBoard:
        return {false, QStringLiteral("That code cannot open the Board on this account."), QStringLiteral("wrong_board")};
    case O::busy:
        return {false, QStringLiteral("A sync is already running. Try again in a moment."), QStringLiteral("busy")};
    case O::failed:
        return {false, QStringLiteral("The code could not be verified. Check your connection and retry."),
                QStringLiteral("failed")};
    }
    return {false, {}, QStringLiteral("failed")};
}

RecoveryResult copyResult(NotesSync::RecoveryCopyOutcome outcome)
{
    using O = NotesSync::RecoveryCopyOutcome;
    switch (outcome) {
    case O::copied: return {false, QStringLiteral("Recovery code copied."), QStringLiteral("succeeded")};
    case O::noKey: return {false, SettingsWording::recoveryNoKey(), QStringLiteral("failed")};
    case O::keychainUnavailable:
        return {false, SettingsWording::recoveryKeychainUnavailable(), QStringLiteral("failed")};
    }
    return {false, {}, QStringLiteral("failed")};
}

bool canCopyRecoveryCode(const std::optional<NotesSync::Issue> &issue)
{
    return issue != NotesSync::Issue::encryptionKeyMismatch;
}

bool canVerifyRecoveryCode(const QString &input, bool busy) { return !busy && !input.isEmpty(); }

// ---- account ----

Account account(const AccountSnapshot &s)
{
    Account a;
    a.signedIn = s.state.isSignedIn();
    if (a.signedIn) {
        const auto email = presentText(s.state.email);
        a.secondLine = email ? *email : QStringLiteral("Your encrypted Board mailbox is linked to this account");
        a.dot = s.issue ? StatusTone::hold : StatusTone::accent;
        if (s.issue == NotesSync::Issue::encryptionKeyMismatch)
            a.warning = SettingsWording::keyMismatchWarning();
    } else {
        a.signInHelp = SettingsWording::signInHelp();
        a.apple = s.appleConfigured;
        a.google = s.googleConfigured;
        if (s.browserSignInPending)
            a.pendingLine = SettingsWording::finishInBrowser();
    }
    return a;
}

} // namespace SettingsSections
