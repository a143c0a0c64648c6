#include "Sources/App/AppModel.h"
#include "Sources/App/CompetingDictationApps.h"
#include "Sources/App/MenuBarModel.h"
#include "Sources/App/MenuBarPanel.h"
#include "Sources/DesignSystem/Artwork.h"

#include "APPKit/Board/DemoBoard.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/FakeWorkspace.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Platform/Fake/ScriptedKeyEvents.h"
#include "Tests/Support/ManualClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Capture::HotkeyTap;
using Capture::PermissionState;
using Platform::ScriptedKeyEvents;
using Health = HotkeyTap::Health;

namespace {

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Support::UserDefaults::standard().reset();
        analytics = Platform::RecordingAnalyticsClient::install();
        Platform::setHoldKeyLegendSource(nullptr);
    }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    std::unique_ptr<AppModel> make(ScriptedKeyEvents::Creation creation = ScriptedKeyEvents::Creation::created,
                                   ScriptedKeyEvents::Kind kind = ScriptedKeyEvents::Kind::scripted)
    {
        AppModel::Environment env;
        env.now = clock.asNow();
        env.notesPath = dir.filePath("notes.json");
        env.demoNotesPath = dir.filePath("demo-notes.json");
        env.makeKeyEvents = [this, creation, kind] {
            auto scripted = std::make_unique<ScriptedKeyEvents>();
            scripted->creationResult = creation;
            scripted->scriptedKind = kind;
            keys = scripted.get();
            return scripted;
        };
        env.tap = HotkeyTap::Environment::live();
        env.tap.scheduler = &timers;
        env.tap.isApplicationActive = [] { return false; };
        env.makeUpdater = [] { return Platform::Updater::system(); };
        env.accessibilityTrusted = [this](bool) { return trusted; };
        env.activate = [] {};
        auto model = std::make_unique<AppModel>(env);
        model->permissions.probes.micStatus = [] { return PermissionsModel::MicStatus::authorised; };
        model->permissions.probes.fullDiskFacts = [] { return Capture::FullDiskFacts{false, true}; };
        model->permissions.probes.inputMonitoring = [] { return Platform::Permissions::InputMonitoring::granted; };
        model->makeMainWindow = [this]() -> QWidget * {
            ++windowsMade;
            return new QWidget;
        };
        return model;
    }

    QStringList events() const { return analytics->sentNames(); }

    QTemporaryDir dir;
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler timers{clock};
    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics;
    ScriptedKeyEvents *keys = nullptr;
    bool trusted = true;
    int windowsMade = 0;
};

TEST_F(EntryTest, OpenCardsTitleCountsWithTheSingularForOne)
{
    EXPECT_EQ(MenuBarModel::openCardsTitle(0), QString("0 open cards"));
    EXPECT_EQ(MenuBarModel::openCardsTitle(1), QString("1 open card"));
    EXPECT_EQ(MenuBarModel::openCardsTitle(12), QString("12 open cards"));
}

TEST_F(EntryTest, PanelCountsTheDemoBoardInDemoMode)
{
    auto model = make();
    EXPECT_EQ(MenuBarModel::make(*model, {}).paneRows[1].title, QString("0 open cards"));
    Board::DemoBoard::seed(model->demoNotes, model->demoNotes.calendar());
    model->settings.setDemoMode(true);
    const int demoOpen = model->openCardCount();
    EXPECT_GT(demoOpen, 1);
    EXPECT_EQ(MenuBarModel::make(*model, {}).paneRows[1].title, MenuBarModel::openCardsTitle(demoOpen));
}

TEST_F(EntryTest, StatusAndFixFollowTheKeyWatcher)
{
    struct Case {
        ScriptedKeyEvents::Creation creation;
        ScriptedKeyEvents::Kind kind;
        const char *status;
        const char *fix; // empty: none
    };
    const Case cases[] = {
        {ScriptedKeyEvents::Creation::created, ScriptedKeyEvents::Kind::x11, "Hold Right Ctrl to talk", ""},
        {ScriptedKeyEvents::Creation::failed, ScriptedKeyEvents::Kind::x11,
         "The Right Ctrl key isn't available on this display", ""},
        {ScriptedKeyEvents::Creation::failed, ScriptedKeyEvents::Kind::wayland, "The hold key needs a desktop shortcut",
         "Set up the shortcut\u2026"},
    };
    for (const Case &c : cases) {
        auto model = make(c.creation, c.kind);
        model->start();
        const MenuBarModel panel = MenuBarModel::make(*model, {});
        EXPECT_EQ(panel.status, QString::fromUtf8(c.status));
        EXPECT_EQ(panel.fix ? panel.fix->title : QString(), QString::fromUtf8(c.fix));
        EXPECT_EQ(panel.running, c.creation == ScriptedKeyEvents::Creation::created);
    }
}

TEST_F(EntryTest, RestartTheHotkeyReinstallsWithAPromptAndClosesThePanel)
{
    auto model = make();
    model->start();
    keys->creationResult = ScriptedKeyEvents::Creation::failed;
    keys->lose();
    ASSERT_EQ(model->tapHealth(), Health::dead);

    MenuBarPanel panel(*model, {});
    panel.popUp({0, 0});
    EXPECT_EQ(panel.shown().status, QString("The Right Ctrl key stopped working"));
    auto *fix = panel.findChild<QAbstractButton *>("fix");
    ASSERT_NE(fix, nullptr);
    keys->creationResult = ScriptedKeyEvents::Creation::created;
    fix->click();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(keys->creations.back(), true);
    EXPECT_EQ(model->tapHealth(), Health::running);

    // It draws, at its fixed width.
    panel.rebuild();
    const QImage image = panel.grab().toImage();
    EXPECT_EQ(image.width(), MenuBarPanel::width * image.devicePixelRatio());
    if (const QByteArray out = qgetenv("CRAYONED_PANEL_SCREENSHOT"); !out.isEmpty()) {
        model->setLastDictation(QString());
        panel.rebuild();
        panel.grab().save(QString::fromLocal8Bit(out));
    }
}

TEST_F(EntryTest, CopyRowAppearsOnceADictationWasHandedOver)
{
    auto model = make();
    EXPECT_EQ(MenuBarModel::make(*model, {}).paneRows.size(), 3);
    model->setLastDictation(QString()); // even an empty dictation
    const auto rows = MenuBarModel::make(*model, {}).paneRows;
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.last().title, QString("Copy last dictation"));

    // Every row, the copy row included, draws a symbol of the table.
    for (const MenuBarModel::Row &row : rows + MenuBarModel::make(*model, {}).applicationRows)
        EXPECT_TRUE(Artwork::hasSymbol(row.symbol)) << row.symbol.toStdString();
}

TEST_F(EntryTest, TrustWithoutTheWatcherWaitsForARelaunchUntilItRuns)
{
    auto model = make(ScriptedKeyEvents::Creation::failed);
    model->start();
    EXPECT_EQ(model->permissions.accessibility(), PermissionState::grantedPendingRelaunch);
    keys->creationResult = ScriptedKeyEvents::Creation::created;
    model->reinstallTap();
    EXPECT_EQ(model->permissions.accessibility(), PermissionState::granted);
}

TEST_F(EntryTest, LinksRaiseTheWindowAndMakeItAgainWhenClosed)
{
    auto model = make();
    model->handle(QUrl("https://board"));
    model->handle(QUrl("crayoned://elsewhere"));
    EXPECT_EQ(windowsMade, 0);

    model->handle(QUrl("CRAYONED://BOARD"));
    EXPECT_EQ(windowsMade, 1);
    ASSERT_NE(model->mainWindow(), nullptr);
    EXPECT_TRUE(model->mainWindow()->isVisible());
    model->handle(QUrl("crayoned://board"));
    EXPECT_EQ(windowsMade, 1);

    delete model->mainWindow(); // the user closed it
    model->handle(QUrl("crayoned://practice/done?x=1"));
    EXPECT_EQ(windowsMade, 2);
    EXPECT_TRUE(events().contains("onboarding_practice"));

    std::optional<QUuid> opened;
    model->openCardLink = [&](const QUuid &id) { opened = id; return true; };
    const QUuid id = QUuid::createUuid();
    model->handle(QUrl("crayoned://card/" + id.toString(QUuid::WithoutBraces)));
    EXPECT_EQ(opened, id);
}

TEST_F(EntryTest, UpdateChecksAreRecordedAndAnswerWithTheSystemNotice)
{
    auto model = make();
    EXPECT_FALSE(model->updates.canCheckForUpdates());
    QString notice;
    QObject::connect(&model->updates, &AppUpdateController::notice, [&](const QString &text) { notice = text; });
    MenuBarModel::make(*model, {}).applicationRows[1].action();
    EXPECT_EQ(notice, QString("Crayoned is updated by your system's package manager."));
    const auto sent = analytics->sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().name, QString("update_check_requested"));
    EXPECT_EQ(std::get<QString>(sent.back().properties.at("surface")), QString("menu_bar"));
}

TEST(CompetingDictationApps, AreNamedAsTheyReportThemselvesAndNeverIncludeThisApplication)
{
    const QList<Platform::RunningApplication> running{
        {1, "superwhisper", "SuperWhisper", "superwhisper", ""},
        {2, CompetingDictationApps::ownIdentity(), "VoiceInk", "crayoned", "Crayoned"}, // this application
        {3, "org.example.Wispr", "Wispr Flow", "", ""},
        {4, "org.example.Other", "", "", ""},
        {5, "org.example.Editor", "Editor", "", ""},
        {6, "superwhisper", "SuperWhisper", "superwhisper", ""},
    };
    EXPECT_EQ(CompetingDictationApps::among(running), (QStringList{"SuperWhisper", "SuperWhisper", "Wispr Flow"}));

    Platform::FakeWorkspace workspace;
    workspace.running = running.mid(2, 1);
    Platform::Workspace::setShared(&workspace);
    EXPECT_EQ(CompetingDictationApps::running(), QStringList{"Wispr Flow"});
    Platform::Workspace::setShared(nullptr);
}

} // namespace
