#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/App/AppSettings.h"
#include "Sources/Onboarding/OnboardingActions.h"
#include "Sources/Onboarding/OnboardingContent.h"
#include "Sources/Onboarding/OnboardingOverlay.h"
#include "Sources/Onboarding/WordmarkIntro.h"
#include "Tests/Support/DesktopSession.h"
#include "Tests/Support/ManualClock.h"

#include "Sources/DesignSystem/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Onboarding::Action;
using Onboarding::Snapshot;
using Step = OnboardingModel::Step;
using Progress = OnboardingModel::ReplyProgress;
using Health = Capture::HotkeyTap::Health;
using IM = Platform::Permissions::InputMonitoring;

namespace {

Snapshot at(Step step, Snapshot s = {})
{
    s.step = step;
    s.introDone = true;
    s.legend = QStringLiteral("Right Ctrl");
    s.replyLayerEnabled = true;
    return s;
}

QStringList buttonTitles(const Onboarding::Line &line)
{
    QStringList titles;
    for (const auto &b : line.leadButtons)
        titles << b.title;
    for (const auto &b : line.buttons)
        titles << b.title;
    return titles;
}

TEST(OnboardingContent, HotkeyLineForms)
{
    const struct {
        const char *name;
        Health health;
        QStringList competing;
        Capture::PermissionState accessibility;
        IM inputMonitoring;
        QString text;
        QStringList buttons;
    } cases[] = {
        {"competing names only the first", Health::running, {"A", "B"}, Capture::PermissionState::granted, IM::granted,
         "A is also listening for global dictation. Quit it or change its shortcut before testing Right Ctrl.", {}},
        {"ready", Health::running, {}, Capture::PermissionState::granted, IM::granted,
         "Accessibility is ready for source capture, Tab insertion and Right Ctrl.", {}},
        {"ready without Tab where keys can't be watched", Health::running, {}, Capture::PermissionState::granted,
         IM::denied, "Accessibility is ready for source capture and Right Ctrl.", {}},
        {"secure input", Health::secureInput, {}, Capture::PermissionState::granted, IM::granted,
         "Paused while a password field is focused \u2014 it comes back by itself.", {}},
        {"accessibility missing", Health::unauthorised, {}, Capture::PermissionState::denied, IM::denied,
         "Replies and the Right Ctrl key need Accessibility.", {"Enable it", "Turn on accessibility"}},
        {"dead on X11", Health::dead, {}, Capture::PermissionState::granted, IM::granted,
         "Replies and the Right Ctrl key need Accessibility.", {"Enable it", "Turn on accessibility"}},
        {"shortcut missing on Wayland", Health::dead, {}, Capture::PermissionState::granted, IM::denied,
         "The hold key needs a desktop shortcut.", {"Set up the shortcut\u2026"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot s = at(Step::access);
        s.tapHealth = c.health;
        s.competingApps = c.competing;
        s.accessibility = c.accessibility;
        s.inputMonitoring = c.inputMonitoring;
        const auto content = Onboarding::content(s);
        ASSERT_EQ(content.lines.size(), 1u);
        EXPECT_EQ(content.lines[0].text, c.text);
        EXPECT_EQ(buttonTitles(content.lines[0]), c.buttons);
    }
    Snapshot wayland = at(Step::access);
    wayland.tapHealth = Health::dead;
    wayland.accessibility = Capture::PermissionState::granted;
    wayland.inputMonitoring = IM::denied;
    EXPECT_EQ(Onboarding::hotkeyLine(wayland).buttons[0].action, Action::reinstallTap);
}

TEST(OnboardingContent, ReplyStatusAndCloudChoice)
{
    const QString otherReason = QStringLiteral("On-device replies aren't available on this system.");
    const struct {
        const char *name;
        bool contextual;
        bool layer;
        std::optional<QString> reason;
        Progress progress;
        IM inputMonitoring;
        QString text;
        bool good;
    } cases[] = {
        {"replies off wins", false, false, otherReason, Progress::confirmed, IM::granted,
         "Replies are excluded in Settings.", false},
        {"layer off", true, false, otherReason, Progress::confirmed, IM::granted,
         "This build's reply layer is not enabled yet.", false},
        {"readiness reason", true, true, otherReason, Progress::confirmed, IM::granted, otherReason, false},
        {"waiting", true, true, std::nullopt, Progress::waiting, IM::granted,
         "Open the practice conversation to unlock Next \u2014 or skip the tour.", false},
        {"waiting where Tab can't insert", true, true, std::nullopt, Progress::waiting, IM::denied,
         "Tab can't insert replies on this desktop, so Next stays open: try the practice conversation, or go on.",
         false},
        {"prepared", true, true, std::nullopt, Progress::prepared, IM::granted,
         "Reply prepared \u2014 return to the conversation and press Tab.", true},
        {"prepared where Tab can't insert", true, true, std::nullopt, Progress::prepared, IM::denied,
         "Reply prepared \u2014 it's at the top of your screen; Tab can't insert it on this desktop.", true},
        {"inserted", true, true, std::nullopt, Progress::inserted, IM::granted,
         "Inserted for review. Crayoned is waiting for you to send.", true},
        {"confirmed", true, true, std::nullopt, Progress::confirmed, IM::granted,
         "Reply loop complete \u2014 the reviewed send was observed.", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot s = at(Step::firstReply);
        s.contextualRepliesEnabled = c.contextual;
        s.replyLayerEnabled = c.layer;
        s.readinessReason = c.reason;
        s.replyProgress = c.progress;
        s.inputMonitoring = c.inputMonitoring;
        const auto line = Onboarding::replyStatusLine(s);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.symbol, c.good ? "checkmark.circle.fill" : "circle.dotted");
    }

    // Where Tab can't insert, nothing on the step asks for it.
    Snapshot wayland = at(Step::firstReply);
    wayland.inputMonitoring = IM::denied;
    for (Progress progress : {Progress::waiting, Progress::prepared}) {
        wayland.replyProgress = progress;
        const auto shown = Onboarding::content(wayland);
        QStringList texts{shown.body};
        for (const auto &line : shown.lines)
            texts << line.text;
        for (const QString &text : texts)
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(press|Press) Tab|Tab to insert"))))
                << text.toStdString();
    }

    Snapshot s = at(Step::firstReply);
    s.readinessReason = Onboarding::checkingReadiness;
    auto content = Onboarding::content(s);
    ASSERT_EQ(content.lines.size(), 2u); // status and practice: no cloud choice while checking
    EXPECT_EQ(content.lines[0].text, Onboarding::checkingReadiness);

    s.readinessReason = otherReason;
    content = Onboarding::content(s);
    ASSERT_EQ(content.lines.size(), 3u);
    EXPECT_EQ(content.lines[1].kind, Onboarding::Line::Kind::cloudChoice);
    EXPECT_TRUE(content.lines[1].text.startsWith(otherReason + QStringLiteral(" Best quality mode sends only")));
    EXPECT_EQ(buttonTitles(content.lines[1]), QStringList{"Use cloud replies"});
    s.cloudRepliesEnabled = true;
    EXPECT_FALSE(Onboarding::cloudReplyChoiceLine(s));
}

TEST(OnboardingContent, ControlsDotsAndShortcutsPerStep)
{
    for (Step step : OnboardingModel::allSteps) {
        SCOPED_TRACE(int(step));
        Snapshot s = at(step);
        s.canAdvance = step != Step::firstReply;
        const auto c = Onboarding::content(s);
        EXPECT_TRUE(c.panel);
        EXPECT_EQ(c.back, step != Step::intro);
        EXPECT_EQ(c.skip, step != Step::finale);
        EXPECT_EQ(c.primaryTitle, step == Step::finale ? "Done" : "Next");
        EXPECT_EQ(c.dotsFilled, int(step) + 1);
        EXPECT_EQ(!c.shortcuts.empty(), step == Step::intro || step == Step::voice);
        EXPECT_EQ(c.primaryEnabled, step != Step::firstReply);
        EXPECT_EQ(c.primaryHelp,
                  step == Step::firstReply ? "Insert the practice reply first, or choose Skip tour." : "");
        // Nothing the panel says names the other desktop's key or places.
        QStringList texts{c.title, c.body};
        for (const auto &line : c.lines)
            texts << line.text << buttonTitles(line);
        for (const auto &shortcut : c.shortcuts)
            texts << shortcut.key << shortcut.title << shortcut.subtitle;
        for (const QString &text : texts) {
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\bfn\\b|macOS|\\bMac|Safari|notch|System "
                                                                         "Settings|Apple"))))
                << text.toStdString();
        }
    }
    const auto voice = Onboarding::content(at(Step::voice));
    ASSERT_EQ(voice.shortcuts.size(), 2u);
    EXPECT_EQ(voice.shortcuts[0].key, "Tab");
    EXPECT_EQ(voice.shortcuts[1].key, "Right Ctrl");
    // Where Tab can't insert a reply, the steps offer only the hold key.
    for (Step step : {Step::intro, Step::voice}) {
        Snapshot wayland = at(step);
        wayland.inputMonitoring = Platform::Permissions::InputMonitoring::denied;
        const auto shortcuts = Onboarding::content(wayland).shortcuts;
        ASSERT_EQ(shortcuts.size(), 1u) << int(step);
        EXPECT_EQ(shortcuts[0].key, "Right Ctrl");
    }
    Snapshot intro = at(Step::intro);
    intro.introDone = false;
    EXPECT_TRUE(Onboarding::content(intro).curtain);
    EXPECT_FALSE(Onboarding::content(intro).panel);
}

TEST(OnboardingActions, UseCloudRepliesSetsRecordsAndProbesOnce)
{
    Support::UserDefaults::standard().reset();
    auto analytics = Platform::RecordingAnalyticsClient::install();
    AppSettings settings;
    int starts = 0;
    Onboarding::useCloudReplies(settings, [&] { ++starts; });
    EXPECT_TRUE(settings.cloudRepliesEnabled());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(analytics->captured(),
              (std::vector<Platform::RecordingAnalyticsClient::Event>{
                  {"reply_mode_selected", {{"mode", QStringLiteral("cloud")}, {"surface", QStringLiteral("onboarding")}}}}));
}

TEST(WordmarkIntroTimeline, DrawsTheMarkFirstAndShowsAllAtOnceWithoutMotion)
{
    EXPECT_EQ(WordmarkIntro::draw(0, false), 0);
    EXPECT_GT(WordmarkIntro::draw(0.3, false), 0.1);
    EXPECT_LT(WordmarkIntro::draw(0.3, false), 1);
    EXPECT_EQ(WordmarkIntro::wordmark(0.3, false), 0);
    EXPECT_GT(WordmarkIntro::wordmark(0.7, false), 0);
    EXPECT_DOUBLE_EQ(WordmarkIntro::draw(0.65, false), 1);
    EXPECT_DOUBLE_EQ(WordmarkIntro::wordmark(1.07, false), 1);
    EXPECT_EQ(WordmarkIntro::draw(0, true), 1);
    EXPECT_EQ(WordmarkIntro::wordmark(0, true), 1);
}

// The summed alpha of the drawn mark in its left and right thirds.
std::pair<int, int> markCoverage(const QImage &image, const QRect &mark)
{
    int left = 0, right = 0;
    for (int y = mark.top(); y <= mark.bottom(); ++y)
        for (int x = mark.left(); x <= mark.right(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (x < mark.left() + mark.width() / 3)
                left += alpha;
            else if (x > mark.right() - mark.width() / 3)
                right += alpha;
        }
    return {left, right};
}

TEST(WordmarkIntroTimeline, AtPointThreeSecondsOnlyTheLeftOfTheMarkShows)
{
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler scheduler(clock);
    WordmarkIntro intro({}, {&scheduler, false});
    intro.resize(intro.sizeHint());
    intro.freezeAt(0.3);
    QImage image(intro.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    intro.render(&image, {}, {}, QWidget::RenderFlags());
    const QRect mark((intro.width() - 92) / 2, (intro.height() - 128) / 2, 92, 92);
    const auto [partial, partialRight] = markCoverage(image, mark);
    intro.freezeAt(2);
    image.fill(Qt::transparent);
    intro.render(&image, {}, {}, QWidget::RenderFlags());
    const auto [fullLeft, fullRight] = markCoverage(image, mark);
    EXPECT_GT(fullLeft, 0);
    EXPECT_GT(fullRight, 0);
    // Partly drawn: the left shows, the right fades behind the mask's edge.
    EXPECT_GT(partial, fullLeft / 2);
    EXPECT_LT(partialRight, fullRight * 0.97);
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Support::UserDefaults::standard().reset();
        analytics = Platform::RecordingAnalyticsClient::install();
    }

    std::unique_ptr<OnboardingOverlay> build(bool reduceMotion = true)
    {
        OnboardingOverlay::Environment env;
        env.snapshot = [this] { return snapshot; };
        env.perform = [this](Action action) { performed.push_back(action); };
        env.scheduler = &scheduler;
        env.reduceMotion = reduceMotion;
        auto overlay = std::make_unique<OnboardingOverlay>(model, env);
        overlay->resize(800, 600);
        return overlay;
    }

    QTemporaryDir dir;
    Support::UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    OnboardingModel model{defaults};
    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics;
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler scheduler{clock};
    Snapshot snapshot = at(Step::intro);
    std::vector<Action> performed;
};

TEST_F(OverlayTest, IntroCurtainGivesWayToThePanelWhenTheWordmarkFinishes)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        model.restart();
        auto overlay = build(reduce);
        overlay->show();
        EXPECT_TRUE(overlay->curtain());
        EXPECT_FALSE(overlay->panel());
        const auto delay = reduce ? 700ms : 1500ms;
        scheduler.advance(delay - 1ms);
        EXPECT_FALSE(overlay->panel());
        scheduler.advance(1ms);
        EXPECT_TRUE(overlay->introDone());
        ASSERT_TRUE(overlay->panel());
        EXPECT_EQ(overlay->primaryButton()->text(), "Next");
        EXPECT_FALSE(overlay->button(QStringLiteral("Back")));
        // Going back to the first step later shows its panel, not the curtain.
        model.advance();
        model.goBack();
        EXPECT_FALSE(overlay->curtain());
        EXPECT_TRUE(overlay->panel());
    }
}

TEST_F(OverlayTest, ResumedLaterStepShowsItsPanelAtOnce)
{
    defaults.setValue(OnboardingModel::stepKey, 3);
    model.startIfNeeded();
    auto overlay = build();
    EXPECT_FALSE(overlay->curtain());
    ASSERT_TRUE(overlay->panel());
    EXPECT_EQ(overlay->panel()->findChild<QLabel *>(QStringLiteral("title"))->text(),
              OnboardingModel::title(Step::voice));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(OverlayTest, FinishArrivingAfterTheOverlayIsGoneDoesNothing)
{
    model.restart();
    auto overlay = build(false);
    overlay->show();
    scheduler.advance(1000ms);
    overlay.reset();
    int finishes = 0;
    WordmarkIntro counting([&] { ++finishes; }, {&scheduler, false});
    counting.show();
    counting.hide();
    scheduler.advance(500ms); // the overlay's finish: nothing to reach
    EXPECT_EQ(finishes, 0);
    scheduler.advance(1000ms);
    EXPECT_EQ(finishes, 1);
}

TEST_F(OverlayTest, PracticeStepButtonsAndNextFollowTheModel)
{
    defaults.setValue(OnboardingModel::stepKey, 2);
    model.startIfNeeded();
    snapshot = at(Step::firstReply);
    snapshot.readinessReason = QStringLiteral("On-device replies aren't available on this system.");
    auto overlay = build();
    auto *next = overlay->primaryButton();
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(next->toolTip(), "Insert the practice reply first, or choose Skip tour.");

    overlay->button(QStringLiteral("Open practice conversation"))->click();
    overlay->button(QStringLiteral("Use cloud replies"))->click();
    EXPECT_EQ(performed, (std::vector<Action>{Action::openPracticeConversation, Action::useCloudReplies}));

    model.replyInserted();
    EXPECT_TRUE(overlay->primaryButton()->isEnabled());
    EXPECT_EQ(overlay->primaryButton()->toolTip(), "");
    overlay->primaryButton()->click();
    EXPECT_EQ(model.step(), Step::voice);
}

TEST_F(OverlayTest, WhereKeysCantBeWatchedNextIsOpenOnThePracticeStep)
{
    defaults.setValue(OnboardingModel::stepKey, 2);
    model.startIfNeeded();
    snapshot = at(Step::firstReply);
    snapshot.inputMonitoring = IM::denied;
    auto overlay = build();
    EXPECT_EQ(model.replyProgress(), Progress::waiting);
    EXPECT_TRUE(model.canAdvance());
    EXPECT_TRUE(overlay->primaryButton()->isEnabled());
}

TEST_F(OverlayTest, FinaleHasDoneAndNoSkipAndDoneEndsTheTour)
{
    defaults.setValue(OnboardingModel::stepKey, 6);
    model.startIfNeeded();
    auto overlay = build();
    EXPECT_FALSE(overlay->button(QStringLiteral("Skip tour")));
    EXPECT_TRUE(overlay->button(QStringLiteral("Back")));
    overlay->primaryButton()->click();
    EXPECT_EQ(model.step(), std::nullopt);
    EXPECT_FALSE(overlay->panel());
    QApplication::processEvents(); // the clicked panel goes once its click returned
}

TEST_F(OverlayTest, ReturnPressesThePrimaryButton)
{
    defaults.setValue(OnboardingModel::stepKey, 4);
    model.startIfNeeded();
    QWidget window;
    window.resize(800, 600);
    auto overlay = build();
    overlay->setParent(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(model.step(), Step::memory);
    overlay->setParent(nullptr);
}

TEST_F(OverlayTest, ShortcutKeycapWidensForALongLegend)
{
    snapshot.legend = QStringLiteral("Ctrl+Alt+Super+Space (desktop shortcut)");
    defaults.setValue(OnboardingModel::stepKey, 3);
    model.startIfNeeded();
    auto overlay = build();
    const auto keycaps = overlay->panel()->findChildren<QWidget *>(QStringLiteral("keycap"));
    ASSERT_EQ(keycaps.size(), 2);
    EXPECT_GE(keycaps[0]->width(), 42); // "Tab"
    EXPECT_LT(keycaps[0]->width(), 60);
    EXPECT_GT(keycaps[1]->width(), 200);
}

// Screenshots on a real display: the curtain at 0.3 s and two panels.
TEST(OnboardingOverlayScreens, OnARealDisplay)
{
    if (const auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    const auto run = TestSupport::runInDesktopSession(QStringLiteral("OnboardingOverlaySession.*"));
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

TEST(OnboardingOverlaySession, DISABLED_SavesCurtainAccessAndPractice)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    Support::UserDefaults::standard().reset();
    QTemporaryDir dir;
    Support::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    OnboardingModel model(defaults);
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler scheduler(clock);
    Snapshot snapshot = at(Step::intro);
    snapshot.tapHealth = Health::unauthorised;
    snapshot.accessibility = Capture::PermissionState::denied;
    snapshot.readinessReason = QStringLiteral("On-device replies aren't available on this system.");

    QWidget window;
    window.resize(900, 640);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, T::ground().resolve(&window));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    OnboardingOverlay::Environment env;
    env.snapshot = [&] { return snapshot; };
    env.scheduler = &scheduler;
    env.reduceMotion = false;
    model.startIfNeeded();
    auto *overlay = new OnboardingOverlay(model, env, &window);
    overlay->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(overlay->intro());
    overlay->intro()->freezeAt(0.3);
    QTest::qWait(50);
    const QString folder = QCoreApplication::applicationDirPath();
    auto save = [&](const char *name) {
        QTest::qWait(50);
        const QString path = folder + QStringLiteral("/onboarding-%1.png").arg(QLatin1String(name));
        EXPECT_TRUE(window.grab().toImage().save(path));
        std::printf("onboarding screenshot: %s\n", qPrintable(path));
    };
    save("curtain");
    scheduler.advance(1500ms);
    ASSERT_TRUE(overlay->panel());
    model.advance();
    QTest::qWait(600); // the curtain's fade and the panel's rise
    save("access");
    model.advance();
    QTest::qWait(600);
    save("firstReply");
}

} // namespace
