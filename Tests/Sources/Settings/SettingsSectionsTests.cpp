// The settings sections' texts, states and actions, computed from snapshots.

#include "Sources/Settings/SettingsSections.h"

#include <gtest/gtest.h>

using namespace SettingsSections;
using PS = Capture::PermissionState;

TEST(SettingsOverlayModel, OpenSectionTitleAndVersion)
{
    EXPECT_EQ(current(std::nullopt), Section::general);
    EXPECT_EQ(current(Section::permissions), Section::permissions);
    QStringList titles;
    for (Section s : Navigation::allSettingsSections())
        titles << title(s);
    EXPECT_EQ(titles, (QStringList{"General", "Permissions", "Board", "Privacy", "Account"}));
    EXPECT_EQ(versionLine(QStringLiteral("0.1.0")), QStringLiteral("Crayoned 0.1.0"));
    EXPECT_EQ(versionLine(std::nullopt), QStringLiteral("Crayoned \u2014"));
    EXPECT_EQ(versionLine(QStringLiteral("  ")), QStringLiteral("Crayoned \u2014"));
}

TEST(EmailSignInFormModel, CodeFilterKeepsSixDigitsOfAnyScriptAsAscii)
{
    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {QStringLiteral("a1 2-3b4 5 6 7"), QStringLiteral("123456")},
        {QStringLiteral("\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16"), QStringLiteral("123456")},       // fullwidth
        {QStringLiteral("\u0661\u0662\u0663\u0664\u0665\u0666"), QStringLiteral("123456")},       // Arabic-Indic
        {QStringLiteral("12\u00BD34"), QStringLiteral("1234")},                                   // a half is no digit
        {QStringLiteral("\u216B12"), QStringLiteral("12")},                                       // Roman twelve
        {QString::fromUcs4(U"\U0001D7CF\U0001D7D0"), QStringLiteral("12")},                       // outside the BMP
        {QString(1000, QLatin1Char('7')), QStringLiteral("777777")},
        {QStringLiteral("code"), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filterCode(c.typed), c.kept) << c.typed.toStdString();
}

TEST(EmailSignInFormModel, StagesAndButtons)
{
    auto f = emailForm(EmailFlow::idle(), false, std::nullopt, QString(), QString());
    EXPECT_EQ(f.stage, EmailForm::Stage::address);
    EXPECT_FALSE(f.sendEnabled);
    EXPECT_TRUE(emailForm(EmailFlow::idle(), false, std::nullopt, "a", {}).sendEnabled);
    EXPECT_FALSE(emailForm(EmailFlow::sending(), true, std::nullopt, "a@b.c", {}).sendEnabled);

    f = emailForm(EmailFlow::codeSent("a@b.c"), false, QStringLiteral("That code didn't work"), "a@b.c", "12345");
    EXPECT_EQ(f.stage, EmailForm::Stage::code);
    EXPECT_EQ(f.codeMessage, QStringLiteral("We emailed a six-digit code to a@b.c. It expires in ten minutes."));
    EXPECT_FALSE(f.signInEnabled);
    EXPECT_EQ(f.error, QStringLiteral("That code didn't work"));
    EXPECT_TRUE(emailForm(EmailFlow::codeSent("a@b.c"), false, {}, {}, "123456").signInEnabled);
    f = emailForm(EmailFlow::verifying("a@b.c"), true, {}, {}, "123456");
    EXPECT_FALSE(f.signInEnabled);
    EXPECT_TRUE(f.progress);
}

TEST(GeneralSectionModel, RepliesOffDisablesTheFourSwitchesAndKeepsTheirValues)
{
    GeneralSnapshot s;
    s.contextualReplies = false;
    s.cloudReplies = true;
    s.gmail = false;
    s.nativeMessagesReplies = true;
    s.legend = QStringLiteral("Right Ctrl");
    const General g = general(s);
    for (const SwitchRow *row : {&g.cloud, &g.gmail, &g.linkedIn, &g.messages})
        EXPECT_FALSE(row->enabled) << row->title.toStdString();
    EXPECT_TRUE(g.cloud.value);
    EXPECT_FALSE(g.gmail.value);
    EXPECT_TRUE(g.linkedIn.value);
    for (const SwitchRow *row : {&g.replies, &g.detectCommitments, &g.captureSourceContext})
        EXPECT_TRUE(row->enabled);

    s.contextualReplies = true;
    const General on = general(s);
    EXPECT_TRUE(on.cloud.enabled && on.gmail.enabled && on.linkedIn.enabled && on.messages.enabled);
}

TEST(GeneralSectionModel, LinuxTextsFollowCapabilitiesAndTheLegend)
{
    GeneralSnapshot s;
    s.legend = QStringLiteral("Right Ctrl");
    General g = general(s);
    EXPECT_FALSE(g.messages.enabled);
    EXPECT_EQ(g.messages.help, QStringLiteral("Native Messages replies aren't available on this system. Gmail and "
                                              "LinkedIn remain available on this computer."));
    EXPECT_TRUE(g.cloud.help.startsWith(QStringLiteral("Off \u2014 on-device replies aren't available")));
    EXPECT_TRUE(g.gmail.help.endsWith(QStringLiteral("in Chrome or Chromium.")));
    EXPECT_EQ(g.keycap, QStringLiteral("Right Ctrl"));
    EXPECT_EQ(g.hotkeyHelp, QStringLiteral("Hold Right Ctrl to talk \u00b7 double-tap to stay on \u00b7 tap to end"));
    EXPECT_FALSE(g.competingWarning);
    EXPECT_FALSE(g.checkNowEnabled);
    EXPECT_EQ(g.updatesHelp, QStringLiteral("Crayoned is updated by your system's package manager."));
    EXPECT_FALSE(g.replies.help.contains(QStringLiteral("can't insert")));

    s.cloudReplies = true;
    s.inputWatchable = false;
    s.competingApps = {"A", "B"};
    s.unavailableReason = QStringLiteral("No model.");
    g = general(s);
    EXPECT_TRUE(g.cloud.help.startsWith(QStringLiteral("On \u2014")));
    EXPECT_EQ(g.competingWarning,
              QStringLiteral("Also running: A, B. Quit it or change its shortcut so only one app owns Right Ctrl."));
    EXPECT_TRUE(g.replies.help.contains(QStringLiteral("Tab can't insert replies")));
    EXPECT_EQ(g.readinessWarning, QStringLiteral("No model."));
    const auto props = replyModeProperties(true);
    EXPECT_EQ(props.at("mode"), Platform::AnalyticsValue(QStringLiteral("cloud")));
    EXPECT_EQ(props.at("surface"), Platform::AnalyticsValue(QStringLiteral("settings")));
    EXPECT_EQ(replyModeProperties(false).at("mode"), Platform::AnalyticsValue(QStringLiteral("local")));
}

TEST(GmailHistoryRowModel, FormsByState)
{
    using St = Reply::GmailHistoryService::State;
    EXPECT_EQ(gmailRow(St::notConfigured(), std::nullopt, true).form, GmailRow::Form::none);
    auto r = gmailRow(St::unknown(), std::nullopt, true);
    EXPECT_EQ(r.form, GmailRow::Form::checking);
    EXPECT_EQ(r.text, QStringLiteral("Checking optional Gmail history\u2026"));
    EXPECT_EQ(r.action, GmailRow::Action::retry);
    EXPECT_EQ(gmailRow(St::unknown(), QStringLiteral("Down."), true).text, QStringLiteral("Down."));
    r = gmailRow(St::connecting(), std::nullopt, true);
    EXPECT_EQ(r.action, GmailRow::Action::cancel);
    r = gmailRow(St::failed("x"), QStringLiteral("Gave up."), true);
    EXPECT_EQ(r.form, GmailRow::Form::offer);
    EXPECT_EQ(r.errorLine, QStringLiteral("Gave up."));
    EXPECT_EQ(r.buttonTitle, QStringLiteral("Connect\u2026"));
    r = gmailRow(St::connected(QStringLiteral("a@b")), std::nullopt, false);
    EXPECT_EQ(r.form, GmailRow::Form::toggle);
    EXPECT_TRUE(r.text.startsWith(QStringLiteral("Connected as a@b. Only the thread")));
    EXPECT_FALSE(r.enabled);
    EXPECT_TRUE(gmailRow(St::connected(QString()), std::nullopt, true).text.startsWith(QStringLiteral("Only the")));
}

TEST(PermissionsSectionModel, CardsAndTheirNextSteps)
{
    PermissionsSnapshot s;
    s.legend = QStringLiteral("Right Ctrl");
    auto cards = permissionCards(s);
    ASSERT_EQ(cards.size(), 3u); // no database path: no third card
    EXPECT_EQ(cards[0].fix, QStringLiteral("Listens only while the Right Ctrl key is engaged."));
    EXPECT_EQ(cards[0].button, QStringLiteral("Allow"));
    EXPECT_EQ(cards[0].action, PermissionAction::requestMicrophone);
    EXPECT_EQ(cards[2].title, QStringLiteral("Calendar"));
    EXPECT_EQ(cards[2].button, QStringLiteral("Allow")); // access still unknown
    EXPECT_EQ(cards[2].action, PermissionAction::requestCalendar);

    s.micPromptSpent = true;
    s.accessibility = PS::grantedPendingRelaunch;
    s.messagesHistoryImport = true;
    s.calendarGranted = true;
    cards = permissionCards(s);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0].button, QStringLiteral("Check again"));
    EXPECT_EQ(cards[0].action, PermissionAction::refresh);
    EXPECT_EQ(cards[1].fix, QStringLiteral("Granted \u2014 Crayoned needs to restart before it can use it."));
    EXPECT_EQ(cards[1].button, QStringLiteral("Restart Crayoned"));
    EXPECT_EQ(cards[1].action, PermissionAction::relaunch);
    EXPECT_EQ(cards[2].title, QStringLiteral("Messages database"));
    EXPECT_EQ(cards[2].button, QStringLiteral("Check again"));
    EXPECT_FALSE(cards[3].button); // granted: "Allowed"

    s.microphone = PS::denied;
    s.micPromptSpent = false;
    s.accessibility = PS::denied;
    s.tapHealth = Capture::HotkeyTap::Health::dead;
    cards = permissionCards(s);
    EXPECT_EQ(cards[0].fix, QStringLiteral("No microphone found. Connect one or choose an input in your sound settings."));
    EXPECT_EQ(cards[0].action, PermissionAction::refresh);
    EXPECT_EQ(cards[1].fix, QStringLiteral("The Right Ctrl key stopped working \u2014 re-enable it."));
    EXPECT_EQ(cards[1].button, QStringLiteral("Re-enable"));
    EXPECT_EQ(cards[1].action, PermissionAction::reinstallTap);
}

TEST(GoogleCalendarRowModel, DetailAndActionByState)
{
    using St = GoogleCalendarService::State;
    using A = GoogleRow::Action;
    const struct {
        St state;
        std::optional<QString> error;
        bool shown;
        QString detail;
        A action;
    } cases[] = {
        {St::notConfigured(), {}, false, {}, A::none},
        {St::unknown(), {}, true, QStringLiteral("Checking calendar connection\u2026"), A::retry},
        {St::unknown(), QStringLiteral("Offline."), true, QStringLiteral("Offline."), A::retry},
        {St::connecting(), {}, true, QStringLiteral("Finish in your browser \u2014 this updates by itself."), A::cancel},
        {St::disconnected(), {}, true, QStringLiteral("Add your Google calendars so free time accounts for both."),
         A::connect},
        {St::failed(QStringLiteral("Denied.")), {}, true, QStringLiteral("Denied."), A::connect},
        {St::connected(QStringLiteral("a@b")), {}, true, QStringLiteral("Connected as a@b."), A::disconnect},
        {St::connected(std::nullopt), {}, true, QStringLiteral("Connected."), A::disconnect},
        {St::connected(QString()), {}, true, QStringLiteral("Connected."), A::disconnect},
    };
    for (const auto &c : cases) {
        const GoogleRow row = googleRow(c.state, c.error);
        EXPECT_EQ(row.shown, c.shown) << c.detail.toStdString();
        EXPECT_EQ(row.detail, c.detail);
        EXPECT_EQ(row.action, c.action) << c.detail.toStdString();
    }
    EXPECT_TRUE(googleRow(St::connecting(), {}).progress);
}

TEST(PrivacySectionModel, DataFlowTextAnalyticsAndExportLine)
{
    const QStringList off = dataFlowText(false).split(QStringLiteral("\n\n"));
    const QStringList cloud = dataFlowText(true).split(QStringLiteral("\n\n"));
    ASSERT_EQ(off.size(), 6);
    ASSERT_EQ(cloud.size(), 6);
    EXPECT_TRUE(off[0].startsWith(QStringLiteral("Private reply mode is on.")));
    EXPECT_TRUE(off[0].contains(QStringLiteral("aren't available on this system")));
    EXPECT_TRUE(cloud[0].startsWith(QStringLiteral("Cloud reply mode is on.")));
    EXPECT_EQ(off.mid(1), cloud.mid(1));
    EXPECT_EQ(off[5], QStringLiteral("Crayoned doesn't check for updates itself; your system's package manager updates it."));
    EXPECT_FALSE(dataFlowText(false).contains(QStringLiteral("Mac")));

    EXPECT_TRUE(analyticsDescription(QStringLiteral("stats.example.org")).contains(QStringLiteral("to stats.example.org.")));
    EXPECT_EQ(analyticsDescription(QString()), QStringLiteral("No analytics service is configured in this build, so nothing is sent."));

    using K = EvidenceExportOutcome::Kind;
    EXPECT_EQ(exportStatus(std::nullopt, K::cancelled), std::nullopt);
    const auto failed = exportStatus(std::nullopt, K::failed);
    EXPECT_EQ(failed, QStringLiteral("Couldn\u2019t save the export."));
    EXPECT_EQ(exportStatus(failed, K::cancelled), failed);
    EXPECT_EQ(exportStatus(failed, K::saved), QStringLiteral("Export saved."));
}

TEST(BoardSectionModel, DemoButtonAndMessagesSwitch)
{
    BoardSnapshot s;
    BoardSection b = board(s);
    EXPECT_EQ(b.demoButton, QStringLiteral("Add"));
    EXPECT_TRUE(b.demoButtonEnabled);
    EXPECT_FALSE(b.importMessages);
    EXPECT_TRUE(b.demoDataHelp.endsWith(QStringLiteral("to your other devices too.")));

    s.tourShowing = true;
    EXPECT_FALSE(board(s).demoButtonEnabled);
    s.demoSeeded = true;
    b = board(s);
    EXPECT_EQ(b.demoButton, QStringLiteral("Remove"));
    EXPECT_TRUE(b.demoButtonEnabled);

    s.messagesHistoryImport = true;
    s.importMessages = true;
    b = board(s);
    ASSERT_TRUE(b.importMessages);
    EXPECT_TRUE(b.importMessages->value);
    EXPECT_TRUE(b.importMessages->help.endsWith(QStringLiteral("Needs read access to that file.")));
}

TEST(BoardRecoveryModel, OutcomesStatusesAndTones)
{
    using O = NotesSync::RecoveryImportOutcome;
    const struct {
        O outcome;
        bool clears;
        const char *analytics;
        StatusTone tone;
    } cases[] = {
        {O::succeeded, true, "succeeded", StatusTone::accent},   {O::savedOffline, true, "saved_offline", StatusTone::hold},
        {O::invalid, false, "invalid", StatusTone::hold},        {O::wrongBoard, false, "wrong_board", StatusTone::hold},
        {O::busy, false, "busy", StatusTone::hold},              {O::failed, false, "failed", StatusTone::hold},
    };
    for (const auto &c : cases) {
        const RecoveryResult r = importResult(c.outcome);
        EXPECT_EQ(r.clearInput, c.clears) << c.analytics;
        EXPECT_EQ(r.analyticsOutcome, QString::fromLatin1(c.analytics));
        EXPECT_EQ(recoveryTone(r.status), c.tone) << c.analytics;
    }
    EXPECT_EQ(importResult(O::succeeded).status, QStringLiteral("Board connected and synced."));

    using C = NotesSync::RecoveryCopyOutcome;
    EXPECT_EQ(copyResult(C::copied).status, QStringLiteral("Recovery code copied."));
    EXPECT_EQ(recoveryTone(copyResult(C::copied).status), StatusTone::secondary);
    EXPECT_EQ(copyResult(C::noKey).status, QStringLiteral("This device has no board key yet. Sync once, then copy."));
    EXPECT_EQ(copyResult(C::keychainUnavailable).status,
              QStringLiteral("Couldn't read the board key from the keyring. Unlock it and try again."));
    EXPECT_EQ(copyResult(C::noKey).analyticsOutcome, QStringLiteral("failed"));
    EXPECT_EQ(recoveryTone(copyResult(C::noKey).status), StatusTone::hold);
    EXPECT_EQ(recoveryTone(std::nullopt), StatusTone::secondary);

    EXPECT_FALSE(canCopyRecoveryCode(NotesSync::Issue::encryptionKeyMismatch));
    EXPECT_TRUE(canCopyRecoveryCode(NotesSync::Issue::transport));
    EXPECT_FALSE(canVerifyRecoveryCode(QString(), false));
    EXPECT_TRUE(canVerifyRecoveryCode(QStringLiteral("   "), false));
    EXPECT_FALSE(canVerifyRecoveryCode(QStringLiteral("x"), true));
}

TEST(AccountSectionModel, SignedInAndOutCards)
{
    const QString linked = QStringLiteral("Your encrypted Board mailbox is linked to this account");
    for (const std::optional<QString> &email : {std::optional<QString>(), std::optional<QString>(QString()),
                                                std::optional<QString>(QStringLiteral(" \n"))})
        EXPECT_EQ(account({AccountState::signedIn(email), std::nullopt}).secondLine, linked);
    Account a = account({AccountState::signedIn(QStringLiteral("a@b.c")), std::nullopt});
    EXPECT_EQ(a.secondLine, QStringLiteral("a@b.c"));
    EXPECT_EQ(a.dot, StatusTone::accent);
    EXPECT_FALSE(a.warning);

    a = account({AccountState::signedIn(std::nullopt), NotesSync::Issue::transport});
    EXPECT_EQ(a.dot, StatusTone::hold);
    EXPECT_FALSE(a.warning);
    a = account({AccountState::signedIn(std::nullopt), NotesSync::Issue::encryptionKeyMismatch});
    ASSERT_TRUE(a.warning);
    EXPECT_TRUE(a.warning->contains(QStringLiteral("Use a recovery code from a device that opens it, below")));

    a = account({AccountState::anonymous(), std::nullopt, false, true, true});
    EXPECT_FALSE(a.signedIn);
    EXPECT_FALSE(a.apple);
    EXPECT_TRUE(a.google);
    EXPECT_TRUE(a.signInHelp.contains(QStringLiteral("This computer's keyring or a recovery code supplies its key.")));
    EXPECT_EQ(a.pendingLine, QStringLiteral("Finish signing in in your browser."));
}
