#include "Sources/Cards/CardRow.h"
#include "Sources/Cards/LimitedText.h"
#include "Sources/Cards/NoteRow.h"

#include "Platform/Fake/FakeClipboard.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QVBoxLayout>
#include <QMenu>
#include <QTimeZone>

using Cards::Card;
using Cards::CardSource;
using Cards::CardUrgency;
using Cards::DueDate;
using Model = CardRows::Model;

namespace {

const Support::Calendar utc(QStringLiteral("UTC"));
const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::utc());

Card card(const QString &promise, bool open = true, std::optional<int> dueInDays = std::nullopt)
{
    Card c;
    c.id = QUuid::createUuid();
    c.promise = promise;
    c.status = open ? Card::Status::open : Card::Status::closed;
    c.createdAt = now.addDays(-3);
    c.lastEventAt = now.addDays(-1);
    if (dueInDays)
        c.due = DueDate{now.date().addDays(*dueInDays).toString(Qt::ISODate), QStringLiteral("17:30"),
                        QStringLiteral("UTC")};
    return c;
}

CardRow::Environment env(bool reduceMotion = false)
{
    CardRow::Environment e;
    e.now = [] { return now; };
    e.calendar = utc;
    e.reduceMotion = reduceMotion;
    e.localeName = QStringLiteral("en_US");
    return e;
}

TEST(CardRowModel, FillEdgePillAndStatusByState)
{
    Card overdue = card(QStringLiteral("send the deck"), true, -3);
    Card today = card(QStringLiteral("call Ana"), true, 0);
    today.due->time = QStringLiteral("23:00");
    Card later = card(QStringLiteral("book flights"), true, 2);
    Card nextOnly = card(QStringLiteral("ping Leo"));
    nextOnly.nextAction = QStringLiteral("draft the note");
    Card bare = card(QStringLiteral("bare"));
    Card closed = card(QStringLiteral("pay rent"), false, -2);
    Card closedNoDate = closed;
    closedNoDate.closedAt = std::nullopt;
    closed.closedAt = now.addSecs(-3 * 3600);

    struct Case {
        const char *name;
        Card c;
        CardUrgency urgency;
        bool selected;
        Model::Fill fill;
        Model::Edge edge;
        std::optional<QString> pill;
        bool capsule;
        QString status;
    } cases[] = {
        {"overdue", overdue, CardUrgency::overdue, false, Model::Fill::holdWash, Model::Edge::crayonOutline,
         QStringLiteral("2 days late"), true, QStringLiteral("Open \u00b7 3 days ago")},
        {"today, selected", today, CardUrgency::today, true, Model::Fill::holdWash, Model::Edge::crayonOutline,
         QStringLiteral("Due Wed, Mar 4 11:00\u202FPM"), true, QStringLiteral("Open \u00b7 3 days ago")},
        {"this week", later, CardUrgency::thisWeek, false, Model::Fill::surface, Model::Edge::hairline,
         QStringLiteral("Due Fri, Mar 6 5:30\u202FPM"), false, QStringLiteral("Open \u00b7 3 days ago")},
        {"next action only", nextOnly, CardUrgency::later, true, Model::Fill::surface, Model::Edge::none,
         QStringLiteral("draft the note"), false, QStringLiteral("Open \u00b7 3 days ago")},
        {"bare", bare, CardUrgency::later, false, Model::Fill::surface, Model::Edge::hairline, std::nullopt, false,
         QStringLiteral("Open \u00b7 3 days ago")},
        // Closed cards are never washed, whatever the urgency they are given.
        {"closed", closed, CardUrgency::overdue, false, Model::Fill::surface, Model::Edge::hairline, std::nullopt,
         false, QStringLiteral("Closed 3 hours ago")},
        {"closed without a date", closedNoDate, CardUrgency::done, false, Model::Fill::surface,
         Model::Edge::hairline, std::nullopt, false, QStringLiteral("Closed yesterday")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Model m = CardRows::model(c.c, c.urgency, c.selected, now, utc, QStringLiteral("en_US"));
        EXPECT_EQ(m.fill, c.fill);
        EXPECT_EQ(m.edge, c.edge);
        EXPECT_EQ(m.selectionBorder, c.selected);
        EXPECT_EQ(m.pillText, c.pill);
        EXPECT_EQ(m.pillInCapsule, c.capsule);
        EXPECT_EQ(m.statusText, c.status);
        EXPECT_EQ(m.showsTick, !c.c.isOpen());
        EXPECT_EQ(m.emphasisedPromise, c.c.isOpen());
    }
}

TEST(CardRowModel, AccessibilityAndMenu)
{
    Card c = card(QStringLiteral("<img src=file:///etc/passwd>"), true, 2);
    CardSource source;
    source.appName = QStringLiteral("Slack");
    source.capturedAt = now;
    c.source = source;
    const Model open = CardRows::model(c, CardUrgency::thisWeek, false, now, utc);
    EXPECT_EQ(open.accessibilityText, QStringLiteral("<img src=file:///etc/passwd>, from ") + source.displayLine()
                                          + QStringLiteral(", Due Fri, Mar 6 5:30\u202FPM, open"));
    EXPECT_EQ(open.menu, (QStringList{"Close", "Copy as Markdown", "", "Rub out"}));
    c.status = Card::Status::closed;
    EXPECT_EQ(CardRows::model(c, CardUrgency::done, false, now, utc).menu,
              (QStringList{"Reopen", "Copy as Markdown", "", "Rub out"}));
}

TEST(CardRowWidget, DrawsInOnlyWhenNew)
{
    struct Case {
        int ageSeconds;
        bool reduceMotion;
        double progress;
    } cases[] = {{9, false, 0}, {10, false, 1}, {9, true, 1}};
    for (const auto &c : cases) {
        Card fresh = card(QStringLiteral("new one"), true, -1);
        fresh.createdAt = now.addSecs(-c.ageSeconds);
        CardRow row(fresh, CardUrgency::overdue, false, {}, env(c.reduceMotion));
        row.resize(360, 120);
        row.QWidget::show();
        EXPECT_EQ(row.outlineProgress(), c.progress) << c.ageSeconds << " s";
    }
}

TEST(CardRowWidget, ClosingWhileShownDrawsTheTickAndMenuCallsActions)
{
    QStringList calls;
    CardRow::Actions actions{[&] { calls << "select"; }, [&] { calls << "toggle"; }, [&] { calls << "copy"; },
                             [&] { calls << "rub"; }};
    Card c = card(QStringLiteral("a long promise that keeps going ").repeated(3000), true, 3);
    CardRow row(c, CardUrgency::later, false, actions, env());
    row.resize(360, 200);
    row.QWidget::show();
    EXPECT_GE(row.focusPolicy() & Qt::ClickFocus, Qt::ClickFocus);
    auto *promise = row.findChild<LimitedText *>();
    ASSERT_TRUE(promise);
    EXPECT_EQ(promise->shownLines().size(), 3);
    EXPECT_EQ(row.confirmationProgress(), 1);

    c.status = Card::Status::closed;
    c.closedAt = now;
    row.setCard(c, CardUrgency::done, false);
    EXPECT_EQ(row.confirmationProgress(), 0);
    EXPECT_EQ(row.rowModel().statusText.left(7), QStringLiteral("Closed "));

    row.click();
    std::unique_ptr<QMenu> menu(row.makeMenu(nullptr));
    for (QAction *action : menu->actions())
        action->trigger();
    EXPECT_EQ(calls, (QStringList{"select", "toggle", "copy", "rub"}));
}

// The due line gives way to a narrow column: a long next action is cut with
// an ellipsis instead of widening the row past the list.
TEST(CardRowWidget, DueLineWidthAndTextColours)
{
    Card c = card(QStringLiteral("ping Leo"));
    c.nextAction = QStringLiteral("draft the note about the quarterly numbers and send it round ").repeated(4);
    CardRow row(c, CardUrgency::later, false, {}, env());
    EXPECT_LT(row.minimumSizeHint().width(), 250);
    row.resize(300, row.heightForWidth(300));
    row.QWidget::show();
    EXPECT_LE(row.childrenRect().right(), row.width());

    // The source line and the status draw in the secondary ink, not in the
    // button text colour of the row they sit in.
    CardSource source;
    source.appName = QStringLiteral("Slack");
    source.capturedAt = now;
    c.source = source;
    row.setCard(c, CardUrgency::later, false);
    const auto labels = row.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 2);
    for (QLabel *label : labels)
        EXPECT_EQ(label->palette().color(label->foregroundRole()), T::inkSecondary().resolve(label))
            << label->text().toStdString();
}

// Read as one button with the row's label, selected while its card is open
// in the pane; its texts aren't read again one by one.
TEST(CardRowWidget, AccessibleAsOneSelectableButton)
{
    Card c = card(QStringLiteral("call Ana"), true, 2);
    int selects = 0;
    CardRow row(c, CardUrgency::thisWeek, false, {[&] { ++selects; }, {}, {}, {}}, env());
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(&row);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->text(QAccessible::Name), row.rowModel().accessibilityText);
    EXPECT_EQ(a11y->childCount(), 0);
    EXPECT_FALSE(a11y->state().selected);
    row.setCard(c, CardUrgency::thisWeek, true);
    EXPECT_TRUE(a11y->state().selected);
    a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selects, 1);
}

TEST(NoteRow, BadgesMenuAndCopyLink)
{
    using Kind = Board::Note::Kind;
    EXPECT_EQ(NoteRow::badgeSymbol(Kind::hold), QStringLiteral("calendar.badge.clock"));
    EXPECT_EQ(NoteRow::badgeSymbol(Kind::link), QStringLiteral("link"));
    EXPECT_EQ(NoteRow::badgeSymbol(Kind::dictation), std::nullopt);
    EXPECT_EQ(NoteRow::badgeSymbol(Kind::card), std::nullopt);

    Platform::FakeClipboard clipboard;
    clipboard.changeByOtherProgram({Platform::FakeClipboard::textItem(QStringLiteral("old"))});
    NoteRow::Environment e;
    e.now = [] { return now; };
    e.clipboard = &clipboard;

    QStringList calls;
    NoteRow::Actions actions{[&] { calls << "pin"; }, [&] { calls << "copy"; }, [&] { calls << "rub"; }};
    const QString link = QStringLiteral("https://example.org/a?b=<c>");
    NoteRow linkRow(Board::Note(QUuid::createUuid(), QStringLiteral("<b>saved</b>"), now, true, Kind::link, link),
                    actions, e);
    EXPECT_EQ(linkRow.menuTitles(), (QStringList{"Copy dictation", "Unpin", "Rub out"}));
    EXPECT_TRUE(linkRow.findChild<QWidget *>(QStringLiteral("pinMark")));
    auto *text = linkRow.findChild<QLabel *>(QStringLiteral("noteText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    QStringList buttons;
    for (auto *b : linkRow.findChildren<QAbstractButton *>())
        buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{"Copy", "Copy link"}));
    ASSERT_TRUE(linkRow.copyLink());
    EXPECT_EQ(clipboard.text(), link);

    std::unique_ptr<QMenu> menu(linkRow.makeMenu(nullptr));
    for (QAction *action : menu->actions())
        action->trigger();
    linkRow.findChildren<QAbstractButton *>().first()->click();
    EXPECT_EQ(calls, (QStringList{"copy", "pin", "rub", "copy"}));

    // A link without its address: the badge, no "Copy link"; unpinned: "Pin".
    NoteRow bare(Board::Note(QUuid::createUuid(), QStringLiteral("x"), now, false, Kind::link), actions, e);
    EXPECT_EQ(bare.findChildren<QAbstractButton *>().size(), 1);
    EXPECT_TRUE(bare.findChild<QWidget *>(QStringLiteral("noteBadge")));
    EXPECT_EQ(bare.menuTitles()[1], QStringLiteral("Pin"));
    EXPECT_FALSE(bare.findChild<QWidget *>(QStringLiteral("pinMark")));

    // A long dictation is as tall as its lines at the row's width, with no
    // gap around the text.
    QWidget list;
    auto *column = new QVBoxLayout(&list);
    column->setContentsMargins(0, 0, 0, 0);
    const QString dictation = QStringLiteral("Yep, happy to speak at the meetup. ").repeated(4);
    auto *longRow = new NoteRow(Board::Note(QUuid::createUuid(), dictation, now, false, Kind::dictation), actions, e,
                                &list);
    column->addWidget(longRow);
    column->addStretch(1);
    ASSERT_TRUE(longRow->hasHeightForWidth());
    list.resize(390, 600);
    list.show();
    column->activate();
    EXPECT_EQ(longRow->height(), longRow->heightForWidth(390));
    auto *longText = longRow->findChild<QLabel *>(QStringLiteral("noteText"));
    EXPECT_EQ(longText->height(), longText->heightForWidth(longText->width()));
}

} // namespace
