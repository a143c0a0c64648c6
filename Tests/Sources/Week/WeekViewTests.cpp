#include "WeekFixture.h"

#include "Platform/Capabilities.h"
#include "Platform/Linux/VdirCalendarStore.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Sources/Week/MiniMonth.h"
#include "Sources/Week/WeekView.h"
#include "Sources/Week/WeekWording.h"
#include "Support/DesktopSession.h"

#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

using namespace WeekTest;
using namespace Week;

namespace {

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}

const QUuid holdCard = QUuid::fromString(QStringLiteral("6f1c2b7e-3d0a-4c8e-9b1a-2f5e7d9c0a11"));

// The fixture week (2 to 8 March 2026) from a calendars folder on disk,
// Google connected with one busy block, shown in a week view.
class WeekViewWorld {
public:
    QTemporaryDir dir;
    TestSupport::BackendSession session;
    Support::UserDefaults defaults{dir.path() + QStringLiteral("/defaults.json")};
    TestSupport::ManualClock clock{at(2026, 3, 5, 13, 47, 30)};
    TestSupport::FakeScheduler scheduler{clock};
    std::shared_ptr<Platform::VdirCalendarStore> store;
    std::unique_ptr<CalendarService> local;
    std::unique_ptr<GoogleCalendarService> google;
    std::unique_ptr<Board::NotesStore> board;
    WeekFocus week{clock.now()};
    QStringList calls;
    std::unique_ptr<WeekView> view;

    WeekViewWorld()
    {
        const QString root = dir.path() + QStringLiteral("/calendars");
        copyTree(QStringLiteral(CRAYONED_TEST_DATA "/fixtures/calendars"), root);
        Platform::VdirCalendarStore::Options o;
        o.root = root;
        o.scheduler = &scheduler;
        o.calendar = [] { return Support::Calendar(zone); };
        o.now = clock.asNow();
        o.readConsent = [] { return std::optional<bool>(true); };
        o.writeConsent = [](bool) {};
        store = std::make_shared<Platform::VdirCalendarStore>(o);
        defaults.setValue(CalendarService::ownedIdentifierKey, QStringLiteral("crayoned"));
        CalendarService::Dependencies d;
        d.store = store;
        d.now = clock.asNow();
        d.scheduler = &scheduler;
        d.calendar = [] { return Support::Calendar(zone); };
        d.defaults = &defaults;
        local = std::make_unique<CalendarService>(d);
        local->refreshAccess();
        local->refresh();

        google = std::make_unique<GoogleCalendarService>(GoogleCalendarTransport::live(),
                                                         [](const QUrl &) { return true; }, clock.asNow(), scheduler);
        using Answer = TestSupport::StubBackend::Answer;
        session.backend.on(QStringLiteral("api/google/status"), [](const auto &) {
            return Answer::json(200, QJsonObject{{"configured", true}, {"connected", true}});
        });
        session.backend.on(QStringLiteral("api/google/freebusy"), [](const auto &) {
            return Answer::json(200, QJsonObject{{"busy", QJsonArray{QJsonObject{{"start", "2026-03-06T10:00:00Z"},
                                                                                 {"end", "2026-03-06T11:00:00Z"}},
                                                                     QJsonObject{{"start", "2026-03-04T22:00:00Z"},
                                                                                 {"end", "2026-03-05T00:00:00Z"}}}}});
        });
        QCoro::waitFor(google->refreshStatus());
        QCoro::waitFor(google->refreshBusy(DateInterval(at(2026, 3, 2), at(2026, 3, 9))));

        board = std::make_unique<Board::NotesStore>(dir.path() + QStringLiteral("/notes.json"), Support::Calendar(zone));
        const Cards::CardEvent created{QUuid::createUuid(), clock.now(), Cards::CardEvent::Actor::mac(),
                                       Cards::CardEvent::Created{"Send Dana the deck", std::nullopt, std::nullopt,
                                                                 std::nullopt, std::nullopt}};
        board->addCard(holdCard, created);

        WeekActions actions;
        actions.week = [this] { return week; };
        actions.setWeek = [this](const WeekFocus &f) { week = f; };
        actions.board = [this]() -> Board::NotesStore & { return *board; };
        actions.open = [this](const QUuid &card, const QString &via) {
            calls << "open " + card.toString(QUuid::WithoutBraces) + " " + via;
        };
        actions.setDue = [this](const std::optional<Cards::DueDate> &, const QUuid &) { calls << "setDue"; };
        WeekPage::Environment env(*local, *google, std::move(actions));
        env.now = clock.asNow();
        env.calendar = [] { return Support::Calendar(zone); };
        env.localeName = locale;
        env.scheduler = &scheduler;
        env.openURL = [](const QUrl &) { return true; };
        env.canOpenCalendarDay = [] { return false; };
        view = std::make_unique<WeekView>(std::move(env));
        view->resize(980, 1500);
    }

    const AgendaLayout::Item *find(AgendaLayout::Kind kind, const QString &text) const
    {
        for (const AgendaLayout::Item &item : view->agenda()->agendaLayout()->items())
            if (item.kind == kind && item.texts.join('\n').contains(text))
                return &item;
        return nullptr;
    }
};

TEST(WeekViewTest, DrawsTheFixtureWeekFromTheCalendarsFolder)
{
    WeekViewWorld world;
    ASSERT_EQ(world.local->access(), CalendarService::Access::granted);
    QImage image(world.view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    world.view->render(&image);
    EXPECT_NE(image.pixel(5, 5), 0u);
    EXPECT_EQ(world.view->calendarAsk(), nullptr);

    using Kind = AgendaLayout::Kind;
    // The weekly series on Monday, Wednesday and Friday.
    int standups = 0;
    for (const auto &item : world.view->agenda()->agendaLayout()->items())
        standups += item.kind == Kind::eventRow && item.event->title == "Team standup";
    EXPECT_EQ(standups, 3); // Friday too: an all-day event leaves timed ones in place
    // The all-day event is a chip and leaves Friday without gaps.
    const auto *chip = world.find(Kind::chip, "Offsite planning day");
    ASSERT_TRUE(chip);
    // Today's own hold, linked to a card on the board.
    const auto *hold = world.find(Kind::eventRow, "Send Dana the deck");
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->look->subtitle, Wording::holdWithCard);
    EXPECT_EQ(hold->tooltip, Wording::openThisCard);
    // A long title is cut at two lines.
    const auto *review = world.find(Kind::eventRow, "Quarterly review");
    ASSERT_TRUE(review);
    EXPECT_EQ(review->texts.value(1).count('\n'), 1);
    EXPECT_TRUE(review->texts.value(1).endsWith(QStringLiteral("\u2026")));
    // Google's busy block from 23:00 shows on Wednesday only (it ends at midnight).
    EXPECT_TRUE(world.find(Kind::eventRow, Wording::googleBusyTitle));

    // A click on the hold opens its card; a click on a gap opens the gap sheet.
    QTest::mouseClick(world.view->agenda(), Qt::LeftButton, {}, hold->rect.center().toPoint());
    EXPECT_EQ(world.calls, QStringList{"open " + holdCard.toString(QUuid::WithoutBraces) + " week"});
    EXPECT_FALSE(world.view->sheet());
    const auto *gap = world.find(Kind::freeRow, "free");
    ASSERT_TRUE(gap);
    const TimeSlot slot = *gap->gap;
    QTest::mouseClick(world.view->agenda(), Qt::LeftButton, {}, gap->rect.center().toPoint());
    EXPECT_EQ(world.view->page().selectedGap(), slot);
    ASSERT_TRUE(world.view->sheet());
    EXPECT_EQ(world.view->sheet()->width(), 480);
    QTest::keyClick(world.view->sheet(), Qt::Key_Escape);
    EXPECT_FALSE(world.view->page().selectedGap());

    // The chip opens the event detail.
    QTest::mouseClick(world.view->agenda(), Qt::LeftButton, {}, world.find(Kind::chip, "Offsite")->rect.center().toPoint());
    ASSERT_TRUE(world.view->page().selectedEvent());
    EXPECT_EQ(world.view->page().selectedEvent()->title, "Offsite planning day");
}

TEST(WeekViewTest, WeekChangesFadeUnlessMotionIsReduced)
{
    WeekViewWorld world;
    Platform::Capabilities::shared().setReduceMotionOverride(false);
    world.view->page().shift(1);
    EXPECT_LT(world.view->agendaOpacity(), 1.0);
    Platform::Capabilities::shared().setReduceMotionOverride(true);
    world.view->page().shift(1);
    EXPECT_EQ(world.view->agendaOpacity(), 1.0);
    EXPECT_EQ(world.view->page().title(), "Week of 16 Mar");
    Platform::Capabilities::shared().setReduceMotionOverride(std::nullopt);
}

TEST(WeekViewTest, MiniMonthPicksADayAndFollowsTheFocus)
{
    std::optional<QDateTime> picked;
    MiniMonth::Environment env;
    env.now = [] { return at(2026, 2, 10, 12); };
    env.calendar = Support::Calendar(zone);
    env.localeName = locale;
    MiniMonth month(WeekFocus(at(2026, 2, 10, 12)), [&](const QDateTime &d) { picked = d; }, env);
    month.resize(220, 200);
    QImage image(month.size(), QImage::Format_ARGB32_Premultiplied);
    month.render(&image);
    ASSERT_EQ(month.dayButtons().size(), 28);
    EXPECT_TRUE(month.dayButtons()[9]->isChecked()); // the 10th, focused
    EXPECT_EQ(month.dayButtons()[9]->accessibleName(), "Tuesday, 10 February");
    month.dayButtons()[19]->click();
    EXPECT_EQ(picked, at(2026, 2, 20));
    month.setFocus(WeekFocus(at(2026, 3, 3)));
    EXPECT_EQ(month.model().title(), "March 2026");
    EXPECT_EQ(month.dayButtons().size(), 31);
}

TEST(WeekViewTest, ScreenshotOnARealDisplay)
{
    if (const auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    const auto run = TestSupport::runInDesktopSession(QStringLiteral("WeekViewSession.*"));
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

TEST(WeekViewSession, DISABLED_SavesTheFixtureWeek)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    WeekViewWorld world;
    world.view->resize(1000, 1100);
    world.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(world.view.get()));
    QTest::qWait(50);
    const QImage shot = world.view->grab().toImage();
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/week-screenshot.png");
    ASSERT_TRUE(shot.save(path));
    std::printf("week screenshot: %s\n", qPrintable(path));

    // The gap sheet over it.
    const auto *gap = world.find(AgendaLayout::Kind::freeRow, "free");
    ASSERT_TRUE(gap);
    world.view->page().setSelectedGap(*gap->gap);
    ASSERT_TRUE(world.view->sheet());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(world.view->sheet()));
    QTest::qWait(50);
    const QString sheetPath = QCoreApplication::applicationDirPath() + QStringLiteral("/week-gap-sheet.png");
    ASSERT_TRUE(world.view->sheet()->grab().toImage().save(sheetPath));
}

} // namespace
