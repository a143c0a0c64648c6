// The settings card over a real application model: navigation, closing,
// the view state across sections, and the presses that reach the services.

#include "Sources/Settings/SettingsOverlay.h"

#include "Sources/Settings/EmailSignInForm.h"
#include "APPKit/Board/DemoBoard.h"
#include "APPKit/Support/UserDefaults.h"
#include "Tests/Support/AppModelFixture.h"
#include "Tests/Support/DesktopSession.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using Section = Navigation::SettingsSection;

struct OverlayFixture {
    TestSupport::AppModelFixture f;
    AppModel *model = nullptr;
    std::unique_ptr<SettingsOverlay> overlay;
    QStringList competing;

    explicit OverlayFixture(Section section, std::optional<QString> signedInAs = std::nullopt)
    {
        if (signedInAs)
            Support::UserDefaults::standard().setValue(AccountService::emailKey, *signedInAs);
        model = &f.make();
        open(section);
    }
    void open(Section section)
    {
        Navigation next = model->navigation();
        next.settingsSection = section;
        model->setNavigation(next);
        SettingsOverlay::Hooks hooks;
        hooks.competingApps = [this] { return competing; };
        hooks.holdKeyLegend = [] { return QStringLiteral("Right Ctrl"); };
        hooks.inputWatchable = [] { return true; };
        overlay = std::make_unique<SettingsOverlay>(*model, hooks);
        overlay->resize(1200, 800);
        overlay->show();
        settle();
    }
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
    template <typename W = QAbstractButton>
    W *find(const QString &name) const { return overlay->findChild<W *>(name); }
    std::optional<Section> section() const { return model->navigation().settingsSection; }
};

} // namespace

TEST(SettingsOverlay, OpensAtASectionSwitchesAndCloses)
{
    OverlayFixture o(Section::permissions);
    EXPECT_EQ(o.overlay->titleLabel()->text(), QStringLiteral("Permissions"));
    EXPECT_TRUE(o.find<QAbstractButton>(QStringLiteral("nav:Permissions"))->isChecked());
    EXPECT_NE(o.overlay->findChild<QWidget *>(QStringLiteral("card:Microphone")), nullptr);
    EXPECT_EQ(o.overlay->findChild<QWidget *>(QStringLiteral("card:Messages database")), nullptr);

    o.find(QStringLiteral("nav:Board"))->click();
    o.settle();
    EXPECT_EQ(o.section(), Section::board);
    EXPECT_EQ(o.overlay->titleLabel()->text(), QStringLiteral("Board"));

    // A click in the card keeps it open; one on the backdrop closes it.
    QTest::mouseClick(o.overlay.get(), Qt::LeftButton, {}, o.overlay->card()->geometry().center());
    EXPECT_EQ(o.section(), Section::board);
    QTest::mouseClick(o.overlay.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(o.section(), std::nullopt);

    // Escape right after opening closes without a click.
    o.open(Section::general);
    QTest::keyClick(o.overlay->card(), Qt::Key_Escape);
    EXPECT_EQ(o.section(), std::nullopt);
    EXPECT_TRUE(o.overlay->findChild<QLabel *>(QStringLiteral("versionLine"))->text().startsWith("Crayoned "));
}

TEST(SettingsOverlay, RecoveryCodeIsKeptAcrossSectionsAndABlankOneIsInvalid)
{
    // Signed in with a blank address: the card says the mailbox is linked.
    OverlayFixture o(Section::account, QString());
    ASSERT_TRUE(o.model->account.state().isSignedIn());
    ASSERT_NE(o.overlay->findChild<QWidget *>(QStringLiteral("signedInCard")), nullptr);
    bool linked = false;
    for (QLabel *label : o.overlay->findChildren<QLabel *>())
        linked |= label->text() == QStringLiteral("Your encrypted Board mailbox is linked to this account");
    EXPECT_TRUE(linked);

    auto *field = o.find<QLineEdit>(QStringLiteral("recoveryField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    QTest::keyClicks(field, QStringLiteral("   "));
    o.find(QStringLiteral("nav:General"))->click();
    o.settle();
    o.find(QStringLiteral("nav:Account"))->click();
    o.settle();
    EXPECT_EQ(o.find<QLineEdit>(QStringLiteral("recoveryField"))->text(), QStringLiteral("   "));

    o.find(QStringLiteral("Verify and use"))->click();
    ASSERT_TRUE(o.f.waitFor([&] { return !o.overlay->viewState().recoveryBusy; }));
    EXPECT_EQ(o.overlay->viewState().recoveryStatus, QStringLiteral("That recovery code is damaged or incomplete."));
    EXPECT_EQ(o.overlay->viewState().recoveryInput, QStringLiteral("   "));
    EXPECT_EQ(o.f.last(QStringLiteral("board_recovery")).at("outcome"), Platform::AnalyticsValue(QStringLiteral("invalid")));

    // A reopened card starts empty.
    o.open(Section::account);
    EXPECT_TRUE(o.find<QLineEdit>(QStringLiteral("recoveryField"))->text().isEmpty());
}

TEST(SettingsOverlay, GeneralSwitchesAndActions)
{
    OverlayFixture o(Section::general);
    o.competing = {"A", "B"};
    o.model->settings.setContextualRepliesEnabled(false);
    o.settle();
    for (const char *name : {"Best quality replies (cloud)", "Gmail", "LinkedIn", "Messages"})
        EXPECT_FALSE(o.find<QCheckBox>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_EQ(o.overlay->findChild<QLabel *>(QStringLiteral("competingWarning"))->text(),
              QStringLiteral("Also running: A, B. Quit it or change its shortcut so only one app owns Right Ctrl."));

    o.model->settings.setContextualRepliesEnabled(true);
    o.settle();
    o.find<QCheckBox>(QStringLiteral("Best quality replies (cloud)"))->click();
    EXPECT_TRUE(o.model->settings.cloudRepliesEnabled());
    const auto props = o.f.last(QStringLiteral("reply_mode_selected"));
    EXPECT_EQ(props.at("mode"), Platform::AnalyticsValue(QStringLiteral("cloud")));
    EXPECT_EQ(props.at("surface"), Platform::AnalyticsValue(QStringLiteral("settings")));

    o.settle();
    o.find(QStringLiteral("Replay"))->click();
    EXPECT_EQ(o.section(), std::nullopt);
    EXPECT_TRUE(o.model->onboarding.step().has_value());
}

TEST(SettingsOverlay, DemoDataAddThenRemove)
{
    OverlayFixture o(Section::board);
    o.model->onboarding.restart();
    o.settle();
    EXPECT_FALSE(o.find(QStringLiteral("Add"))->isEnabled()); // the tour is showing
    o.model->onboarding.skip();
    o.settle();
    ASSERT_TRUE(o.find(QStringLiteral("Add"))->isEnabled());
    o.find(QStringLiteral("Add"))->click();
    o.settle();
    EXPECT_TRUE(Board::DemoBoard::hasSeededData(o.model->notes));
    ASSERT_NE(o.find(QStringLiteral("Remove")), nullptr);
    o.find(QStringLiteral("Remove"))->click();
    o.settle();
    EXPECT_FALSE(Board::DemoBoard::hasSeededData(o.model->notes));
    EXPECT_NE(o.find(QStringLiteral("Add")), nullptr);
}

TEST(SettingsOverlay, ScreenshotsOnARealDisplay)
{
    if (const auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    const auto run = TestSupport::runInDesktopSession(QStringLiteral("SettingsOverlaySession.*"));
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

namespace {

void saveShot(OverlayFixture &o, const QString &name)
{
    o.settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(o.overlay.get()));
    QTest::qWait(50);
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/settings-%1.png").arg(name);
    ASSERT_TRUE(o.overlay->grab().toImage().save(path));
    std::printf("settings screenshot: %s\n", qPrintable(path));
}

} // namespace

TEST(SettingsOverlaySession, DISABLED_SavesEachSection)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    {
        OverlayFixture o(Section::general);
        o.competing = {QStringLiteral("Dictation Helper")};
        for (Section section : Navigation::allSettingsSections()) {
            o.overlay->select(section);
            saveShot(o, SettingsSections::title(section).toLower() + QStringLiteral("-signed-out"));
        }
    }
    OverlayFixture o(Section::account, QStringLiteral("ada@example.org"));
    o.find(QStringLiteral("Move this encrypted Board"))->click();
    saveShot(o, QStringLiteral("account-signed-in"));
}

TEST(SettingsOverlay, OnlyTheConfirmedDialogForgetsIdentities)
{
    OverlayFixture o(Section::privacy);
    int forgets = 0;
    bool confirm = false;
    SettingsOverlay::Hooks hooks;
    hooks.forgetIdentities = [&] { ++forgets; };
    hooks.confirmForget = [&](QWidget *) { return confirm; };
    hooks.competingApps = [] { return QStringList(); };
    hooks.holdKeyLegend = [] { return QStringLiteral("Right Ctrl"); };
    SettingsOverlay overlay(*o.model, hooks);
    auto *forget = overlay.findChild<QAbstractButton *>(QStringLiteral("Forget identities"));
    ASSERT_NE(forget, nullptr);
    forget->click();
    EXPECT_EQ(forgets, 0);
    confirm = true;
    forget->click();
    EXPECT_EQ(forgets, 1);
    EXPECT_FALSE(overlay.viewState().confirmingIdentityReset);
    EXPECT_TRUE(overlay.findChild<QLabel *>(QStringLiteral("dataFlow"))->text().startsWith("Private reply mode is on."));
}

TEST(EmailSignInForm, CodeFieldKeepsSixDigitsAndBackKeepsTheAddress)
{
    TestSupport::AppModelFixture f;
    AppModel &model = f.make();
    EmailSignInForm form(model.account);
    QTest::keyClicks(form.emailField(), QStringLiteral("a@b.c"));
    EXPECT_TRUE(form.sendButton()->isEnabled());
    model.account.setEmailFlow(EmailFlow::codeSent(QStringLiteral("a@b.c")));
    ASSERT_TRUE(form.showsCodeStage());
    QTest::keyClicks(form.codeField(), QStringLiteral("a1 2-3b4 5"));
    EXPECT_EQ(form.codeField()->text(), QStringLiteral("12345"));
    EXPECT_FALSE(form.signInButton()->isEnabled());
    QTest::keyClicks(form.codeField(), QStringLiteral(" 6 7"));
    EXPECT_EQ(form.codeField()->text(), QStringLiteral("123456"));
    EXPECT_TRUE(form.signInButton()->isEnabled());
    form.codeField()->clear();
    form.codeField()->insert(QStringLiteral("\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16")); // pasted
    EXPECT_EQ(form.codeField()->text(), QStringLiteral("123456"));

    model.account.setLastError(QStringLiteral("That code didn't work"));
    form.backButton()->click();
    EXPECT_FALSE(form.showsCodeStage());
    EXPECT_EQ(form.emailField()->text(), QStringLiteral("a@b.c"));
    EXPECT_TRUE(form.codeField()->text().isEmpty());
    EXPECT_FALSE(model.account.lastError());
}
