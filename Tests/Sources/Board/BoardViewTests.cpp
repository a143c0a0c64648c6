#include "Sources/Board/BoardView.h"
#include "Sources/Board/ListMotion.h"

#include "APPKit/Board/BoardFixtures.h"
#include "APPKit/Board/DemoBoard.h"
#include "Sources/Cards/CardRow.h"
#include "Sources/DesignSystem/Keycap.h"
#include "Support/DesktopSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace BoardFixtures;
using BoardList::Filter;
using BoardList::OpenVia;
using Board::NotesStore;
using Cards::CardEvent;

namespace {

// A page over a fixture store, with the central model's part played by
// plain values that record what the page does.
struct Page {
    StoreFixture f;
    NotesStore *store = nullptr;
    std::optional<QUuid> selected;
    int badge = 0;
    int badgeWrites = 0;
    bool demoMode = false;
    bool reduceMotion = true;
    BoardPage::Stats stats;
    std::vector<std::pair<QUuid, OpenVia>> opened;
    std::unique_ptr<BoardView> view;

    Page() { store = &f.open(); }

    BoardView &make()
    {
        BoardView::Environment env;
        env.board = [this]() -> NotesStore & { return *store; };
        env.operations.open = [this](const QUuid &id, OpenVia via) { opened.emplace_back(id, via); };
        env.selectedCardID = [this] { return selected; };
        env.setSelectedCardID = [this](const std::optional<QUuid> &id) {
            selected = id;
            if (view)
                view->reload();
        };
        env.newCardsBadge = [this] { return badge; };
        env.resetNewCardsBadge = [this] {
            badge = 0;
            ++badgeWrites;
        };
        env.demoMode = [this] { return demoMode; };
        env.stats = [this] { return stats; };
        env.now = [this] { return f.clock.now(); };
        env.calendar = Support::Calendar(QStringLiteral("Europe/Berlin"));
        env.holdKeyLegend = QStringLiteral("Right Ctrl");
        env.reduceMotion = reduceMotion;
        env.localeName = QStringLiteral("en_US");
        view = std::make_unique<BoardView>(std::move(env));
        view->resize(1100, 700);
        return *view;
    }

    QUuid card(const char *id, const QString &promise, int hoursAgo = 1)
    {
        store->addCard(uuid(id), created(id, f.clock.now().addSecs(-3600 * hoursAgo), promise));
        return uuid(id);
    }
    void close(const QUuid &card) { store->append(event("x", f.clock.now(), CardEvent::Closed{}), card); }
};

bool visible(QWidget *page, const char *name)
{
    auto *w = page->findChild<QWidget *>(QLatin1String(name));
    return w && w->isVisibleTo(page);
}

TEST(BoardPage, CompactFaultAndStatisticTexts)
{
    const QLocale en(QStringLiteral("en_US"));
    EXPECT_EQ(BoardPage::compact(9999, en), QStringLiteral("9,999"));
    EXPECT_EQ(BoardPage::compact(10000, en), QStringLiteral("10.0K"));
    EXPECT_EQ(BoardPage::compact(12345, QLocale(QStringLiteral("de_DE"))), QStringLiteral("12.3K"));
    EXPECT_EQ(BoardPage::compact(9999, QLocale(QStringLiteral("de_DE"))), QStringLiteral("9.999"));

    using Fault = NotesStore::LoadFault;
    const QString board = QStringLiteral("/home/u/.local/share/Crayoned/notes.json");
    struct Case {
        Fault fault;
        QString headline;
        QString detail;
    } cases[] = {
        {Fault::opaqueRows(1), "1 card was written by a newer version of Crayoned.",
         "They\u2019re kept exactly as they are and will reappear when you update."},
        {Fault::opaqueRows(2), "2 cards were written by a newer version of Crayoned.",
         "They\u2019re kept exactly as they are and will reappear when you update."},
        {Fault::corrupt("/tmp/<b>notes</b>.json"), "Your Board couldn\u2019t be read, so Crayoned started a new one.",
         "The old file is kept at /tmp/<b>notes</b>.json \u2014 nothing was deleted."},
        // Setting aside failed: the file is still the board's own, and kept.
        {Fault::corrupt(board), "Your Board couldn\u2019t be read, so Crayoned won\u2019t change it.",
         "The file at " + board + " is left as it is; changes made now aren\u2019t saved."},
        {Fault::unreadable(board), "Your Board couldn\u2019t be read, so Crayoned won\u2019t change it.",
         "The file at " + board + " is left as it is; changes made now aren\u2019t saved."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BoardPage::faultTexts(c.fault, board), (BoardPage::FaultTexts{c.headline, c.detail}));

    using Rows = QList<std::pair<QString, QString>>;
    EXPECT_EQ(BoardPage::statRows({}, 0, en), (Rows{{"0", "open cards"}}));
    EXPECT_EQ(BoardPage::statRows({12000, 40, 3}, 1, en),
              (Rows{{"12.0K", "words crayoned in"}, {"40", "dictations"}, {"3", "day streak"}, {"1", "open card"}}));
}

TEST(BoardPage, EmptyStateTeachingCopyAndHomeBlock)
{
    Page p;
    const auto gone = p.store->add(QStringLiteral("gone for good"));
    p.store->remove(*gone);
    BoardView &view = p.make();
    view.show();
    EXPECT_TRUE(visible(&view, "emptyState"));
    EXPECT_FALSE(visible(&view, "boardList"));

    p.store->add(QStringLiteral("one plain dictation"));
    view.reload();
    EXPECT_FALSE(visible(&view, "emptyState"));
    EXPECT_FALSE(visible(&view, "handoffBanner"));
    EXPECT_EQ(view.detailKind(), QStringLiteral("teaching"));
    auto *keycap = view.findChild<KeycapView *>();
    ASSERT_TRUE(keycap);
    EXPECT_EQ(keycap->label(), QStringLiteral("Right Ctrl"));

    const QUuid c = p.card("c1", QStringLiteral("send the deck"));
    p.selected = c;
    view.reload();
    EXPECT_EQ(view.detailKind(), QStringLiteral("card"));
    EXPECT_TRUE(visible(&view, "handoffBanner"));
    // Rubbed out elsewhere: the selection names a card that is gone.
    p.store->remove(c);
    p.card("c2", QStringLiteral("another"));
    view.reload();
    EXPECT_EQ(view.detailKind(), QStringLiteral("home"));
    EXPECT_TRUE(view.findChild<QWidget *>(QStringLiteral("stat:open card")));
}

TEST(BoardPage, DemoChip)
{
    struct Case {
        bool demoMode;
        bool seeded;
        std::optional<QString> chip;
    } cases[] = {{true, false, QStringLiteral("Demo")},
                 {false, true, QStringLiteral("Demo cards included")},
                 {false, false, std::nullopt}};
    for (const auto &c : cases) {
        Page p;
        p.demoMode = c.demoMode;
        p.store->add(QStringLiteral("a note"));
        if (c.seeded)
            Board::DemoBoard::seedAdditive(*p.store, Support::Calendar(QStringLiteral("Europe/Berlin")));
        BoardView &view = p.make();
        view.show();
        auto *chip = view.findChild<QWidget *>(QStringLiteral("demoChip"));
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->isVisibleTo(&view), c.chip.has_value());
        if (c.chip) {
            EXPECT_EQ(chip->findChild<QLabel *>()->text(), *c.chip);
        }
        EXPECT_EQ(visible(&view, "handoffBanner"), !c.demoMode && c.seeded) << "hidden in demo mode or without a card";
    }
}

TEST(BoardPage, ShowingResetsTheBadgeAndPicksTheFirstOpenCard)
{
    Page p;
    const QUuid closed = p.card("c1", QStringLiteral("closed one"), 1);
    p.close(closed);
    BoardView &view = p.make();
    view.show();
    EXPECT_EQ(p.badgeWrites, 0) << "a zero badge is left alone";
    EXPECT_EQ(p.selected, std::nullopt) << "only closed cards: nothing selected";
    view.hide();

    const QUuid older = p.card("c2", QStringLiteral("older open"), 5);
    const QUuid newer = p.card("c3", QStringLiteral("newer open"), 2);
    Q_UNUSED(older);
    p.badge = 3;
    view.show();
    EXPECT_EQ(p.badge, 0);
    EXPECT_EQ(p.badgeWrites, 1);
    EXPECT_EQ(p.selected, newer);
    EXPECT_TRUE(p.opened.empty()) << "the automatic selection opens nothing";

    QApplication::setActiveWindow(&view);
    auto *search = view.findChild<QLineEdit *>(QStringLiteral("search"));
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(p.selected, std::nullopt);
}

TEST(BoardPage, SelectingSearchingAndKeepingRows)
{
    Page p;
    const QUuid a = p.card("c1", QStringLiteral("call Ana"), 1);
    const QUuid b = p.card("c2", QStringLiteral("book a table"), 2);
    p.store->add(QStringLiteral("  two  spaces"));
    BoardView &view = p.make();
    view.show();
    ASSERT_EQ(p.selected, a);
    auto *rowA = qobject_cast<CardRow *>(view.row(a));
    ASSERT_TRUE(rowA);
    rowA->click();
    EXPECT_TRUE(p.opened.empty()) << "clicking the selected card opens nothing";

    view.findChild<QLineEdit *>(QStringLiteral("search"))->setText(QStringLiteral("a"));
    qobject_cast<CardRow *>(view.row(b))->click();
    ASSERT_EQ(p.opened.size(), 1u);
    EXPECT_EQ(p.opened[0], std::make_pair(b, OpenVia::search));
    EXPECT_EQ(p.selected, b);
    EXPECT_EQ(view.row(a), rowA) << "a row lives as long as its item";

    view.setQuery(QStringLiteral("  "));
    QStringList titles;
    for (const auto &s : view.sections())
        titles << s.title;
    EXPECT_EQ(titles, QStringList{"Dictations"});
    view.setQuery(QStringLiteral("zz"));
    view.setFilter(Filter::open);
    auto *empty = view.findChild<QLabel *>(QStringLiteral("filterEmptyCopy"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("Nothing matches \u201Czz\u201D."));
}

// When the listed items change, a new row comes in from above its place, the
// rows it pushes down slide, and a removed row fades where it was; with
// reduce motion, or when only a row's content changes, nothing moves.
TEST(BoardPage, ListTransitions)
{
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        Page p;
        p.reduceMotion = reduceMotion;
        const QUuid a = p.card("c1", QStringLiteral("call Ana"), 2);
        const QUuid b = p.card("c2", QStringLiteral("book a table"), 3);
        BoardView &view = p.make();
        view.show();
        ListMotion *motion = view.listMotion();
        ASSERT_TRUE(motion);
        EXPECT_FALSE(motion->isRunning()) << "the first showing moves nothing";

        const QUuid c = p.card("c3", QStringLiteral("send the deck"), 1);
        view.reload();
        EXPECT_EQ(motion->isRunning(), !reduceMotion);
        if (!reduceMotion) {
            QGraphicsEffect *arriving = view.row(c)->graphicsEffect();
            ASSERT_TRUE(arriving);
            EXPECT_EQ(arriving->boundingRect().top(), -10) << "comes in from 10 above its place";
            EXPECT_TRUE(view.row(a)->graphicsEffect()) << "pushed down: slides";
        }
        motion->finish();
        for (const QUuid &id : {a, b, c})
            EXPECT_FALSE(view.row(id)->graphicsEffect());

        // Only the selection changes: the order is the same, nothing moves.
        p.selected = a;
        view.reload();
        EXPECT_FALSE(motion->isRunning());

        const QRect was = view.row(b)->geometry();
        p.store->remove(b);
        view.reload();
        const QList<QWidget *> leaving = motion->leaving();
        ASSERT_EQ(leaving.size(), reduceMotion ? 0 : 1);
        if (!reduceMotion) {
            EXPECT_EQ(leaving.first()->geometry(), was) << "fades where it was";
            motion->finish();
            EXPECT_TRUE(motion->leaving().isEmpty());
        }
    }
}

// A new selection cross-fades the detail column once: the old content fades
// out (a card's pane drifting down), the new one fades in (a card's pane
// rising from 6 below), and the pane adds no fade of its own. A reload that
// keeps the selection, and reduce motion, move nothing.
TEST(BoardPage, DetailColumnTransition)
{
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        Page p;
        p.reduceMotion = reduceMotion;
        const QUuid a = p.card("c1", QStringLiteral("call Ana"), 1);
        const QUuid b = p.card("c2", QStringLiteral("book a table"), 2);
        BoardView &view = p.make();
        view.show();
        ListMotion *motion = view.detailMotion();
        ASSERT_TRUE(motion);
        motion->finish();
        ASSERT_EQ(p.selected, a);
        QPointer<QWidget> paneA = view.detailWidget();
        const QRect place = paneA->geometry();

        view.reload();
        EXPECT_FALSE(motion->isRunning()) << "same selection";
        EXPECT_EQ(view.detailWidget(), paneA);

        p.selected = b;
        view.reload();
        QWidget *paneB = view.detailWidget();
        ASSERT_FALSE(paneA) << "each selected card gets a pane of its own";
        EXPECT_EQ(view.detailKind(), QStringLiteral("card"));
        auto *scroll = qobject_cast<QScrollArea *>(paneB);
        ASSERT_TRUE(scroll);
        EXPECT_FALSE(scroll->widget()->graphicsEffect()) << "no second fade inside the pane";
        if (reduceMotion) {
            EXPECT_FALSE(motion->isRunning());
            EXPECT_FALSE(paneB->graphicsEffect());
            EXPECT_TRUE(motion->leaving().isEmpty());
            continue;
        }
        ASSERT_TRUE(motion->isRunning());
        ASSERT_TRUE(paneB->graphicsEffect());
        EXPECT_EQ(paneB->graphicsEffect()->boundingRect(), QRectF(paneB->rect()).adjusted(0, 0, 0, 6))
            << "rises from 6 below";
        const QList<QWidget *> leaving = motion->leaving();
        ASSERT_EQ(leaving.size(), 1);
        EXPECT_EQ(leaving.first()->geometry(), place) << "the old pane fades from where it was";
        QImage behind(place.size(), QImage::Format_ARGB32);
        behind.fill(Qt::magenta);
        leaving.first()->render(&behind, {}, {}, QWidget::DrawChildren);
        EXPECT_EQ(behind.pixelColor(4, place.height() / 2), QColor(Qt::magenta))
            << "what fades out is the pane alone, not the pane on the window colour";
        motion->finish();
        EXPECT_FALSE(paneB->graphicsEffect());
        EXPECT_TRUE(motion->leaving().isEmpty());

        // Escape: the pane leaves for the home block, which fades in in place.
        view.escape();
        EXPECT_EQ(view.detailKind(), QStringLiteral("home"));
        ASSERT_TRUE(view.detailWidget()->graphicsEffect());
        EXPECT_EQ(view.detailWidget()->graphicsEffect()->boundingRect(), QRectF(view.detailWidget()->rect()));
        EXPECT_EQ(motion->leaving().size(), 1);
        motion->finish();
    }
}

TEST(BoardPage, LargeBoardsBuildRowsAsTheyScrollIntoView)
{
    Page p;
    QList<QUuid> ids;
    for (int i = 0; i < 100; ++i)
        ids << p.card(QByteArray::number(1000 + i).constData(), QStringLiteral("card %1").arg(i), i + 1);
    BoardView &view = p.make();
    view.show();
    EXPECT_LT(view.builtRowCount(), 100);
    QWidget *first = view.row(ids.first());
    ASSERT_TRUE(first);
    EXPECT_FALSE(view.row(ids.last()));
    auto *list = view.findChild<QScrollArea *>(QStringLiteral("boardList"));
    EXPECT_FALSE(list->widget()->autoFillBackground()) << "the rows sit on the page card";
    for (int round = 0; round < 10 && !view.row(ids.last()); ++round) {
        QCoreApplication::processEvents();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    }
    EXPECT_TRUE(view.row(ids.last()));
    EXPECT_EQ(view.row(ids.first()), first) << "built rows are kept";
}

TEST(BoardPage, AnUnreadableBoardShowsItsBanner)
{
    Page p;
    p.f.files.read = [](const QString &, QString *error) -> std::optional<QByteArray> {
        *error = QStringLiteral("Permission denied");
        return std::nullopt;
    };
    p.f.files.exists = [](const QString &) { return true; };
    p.store = &p.f.open();
    ASSERT_TRUE(p.store->loadFault());
    BoardView &view = p.make();
    view.show();
    auto *detail = view.findChild<QLabel *>(QStringLiteral("faultDetail"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->text(), "The file at " + p.f.path() + " is left as it is; changes made now aren\u2019t saved.");
    EXPECT_TRUE(detail->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// The page on a real display with a card selected, saved for a look.
TEST(BoardPage, ScreenshotOnARealDisplay)
{
    if (const auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    const auto run = TestSupport::runInDesktopSession(QStringLiteral("BoardPageSession.*"));
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

TEST(BoardPageSession, DISABLED_SavesThePageWithACardSelected)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    Page p;
    p.f.clock.set(QDateTime::currentDateTimeUtc());
    const QUuid deck = p.card("c1", QStringLiteral("I'll send Zofia the updated deck by Thursday"), 30);
    p.store->append(event("d1", p.f.clock.now(),
                          CardEvent::DueSet{Cards::DueDate{p.f.clock.now().addDays(-2).date().toString(Qt::ISODate),
                                                           std::nullopt, QStringLiteral("Europe/Berlin")}}),
                    deck);
    p.store->append(event("n1", p.f.clock.now(), CardEvent::NextActionSet{QStringLiteral("Export the deck to PDF")}),
                    deck);
    p.card("c2", QStringLiteral("Call the bank about the card limit"), 5);
    const QUuid done = p.card("c3", QStringLiteral("Book the table for Friday"), 50);
    p.close(done);
    p.store->add(QStringLiteral("Remember to water the plants before leaving"));
    p.selected = deck;
    BoardView &view = p.make();
    view.resize(1180, 780);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(400);
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/cards-screenshot.png");
    ASSERT_TRUE(view.grab().toImage().save(path));
    std::printf("cards screenshot: %s\n", qPrintable(path));

    view.setFilter(Filter::closed);
    QTest::qWait(400);
    const QString closedPath = QCoreApplication::applicationDirPath() + QStringLiteral("/cards-closed-screenshot.png");
    ASSERT_TRUE(view.grab().toImage().save(closedPath));
    std::printf("closed cards screenshot: %s\n", qPrintable(closedPath));
}

} // namespace
