#include "Sources/Cards/CardDetailView.h"

#include "APPKit/Support/UserDefaults.h"
#include "Sources/Cards/CardDetail.h"
#include "Sources/DesignSystem/Animator.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Support/Gate.h"
#include "Support/ManualClock.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDateEdit>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimeZone>
#include <QToolButton>

using Cards::Card;
using Cards::CardSource;
using Cards::CardSourceText;
using Cards::DueDate;
namespace Handoff = Cards::CardHandoff;

namespace {

const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::utc());

struct Pane;
QCoro::Task<bool> deliver(Pane *pane, Handoff::Target target);

struct Pane {
    Card card;
    std::optional<CardSourceText> file;
    std::vector<std::optional<QString>> saved;
    std::vector<std::optional<DueDate>> dues;
    QStringList calls;
    std::optional<QString> holdFailure;
    QString markdown = QStringLiteral("# Send the deck");
    qsizetype cardCount = 2;
    bool handoffSucceeds = true;
    TestSupport::Gate gate;
    std::vector<QUrl> opened;
    Support::Calendar calendar{QStringLiteral("Europe/Berlin")};
    std::function<QDateTime()> clockNow = [] { return now; };
    TestSupport::ManualClock clock{now};
    TestSupport::FakeScheduler scheduler{clock};
    QTemporaryDir dir;
    Support::UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    std::optional<bool> reduceMotion = false;
    std::unique_ptr<CardDetailView> view;

    Pane()
    {
        card.id = QUuid::createUuid();
        card.promise = QStringLiteral("<img src=file:///etc/passwd> send the deck");
        card.createdAt = now.addDays(-1);
        card.lastEventAt = card.createdAt;
        CardSource source;
        source.appName = QStringLiteral("Slack");
        source.hasText = true;
        source.capturedAt = card.createdAt;
        card.source = source;
    }

    CardDetailView &make()
    {
        CardDetailView::Environment env;
        env.setNextAction = [this](const std::optional<QString> &text, const QUuid &) { saved.push_back(text); };
        env.loadSourceText = [this](const QUuid &) { return file; };
        env.setDue = [this](const std::optional<DueDate> &due, const QUuid &) { dues.push_back(due); };
        env.retryCalendarHold = [this](const QUuid &) { calls << QStringLiteral("retry"); };
        env.holdFailure = [this](const QUuid &) { return holdFailure; };
        env.close = [this](const QUuid &) { calls << QStringLiteral("close"); };
        env.reopen = [this](const QUuid &) { calls << QStringLiteral("reopen"); };
        env.rubOut = [this](const QUuid &) { calls << QStringLiteral("rubOut"); };
        env.openSource = [this](const QUuid &) { calls << QStringLiteral("openSource"); };
        env.markdown = [this](const QUuid &) { return std::optional<QString>(markdown); };
        env.handOff = [this](QUuid, Handoff::Target target) { return deliver(this, std::move(target)); };
        env.cardCount = [this] { return cardCount; };
        env.now = [this] { return clockNow(); };
        env.calendar = calendar;
        env.scheduler = &scheduler;
        env.defaults = &defaults;
        env.openURL = [this](const QUrl &url) {
            opened.push_back(url);
            return true;
        };
        env.reduceMotion = reduceMotion;
        env.localeName = QStringLiteral("en_US");
        view = std::make_unique<CardDetailView>(card, std::move(env));
        view->resize(700, 800);
        view->show();
        settle();
        return *view;
    }

    // Lets rebuilt blocks show and old ones go.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void setCard()
    {
        view->setCard(card);
        settle();
    }

    QString text(const char *name) const
    {
        auto *label = view->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    }

    template <typename W = QWidget>
    W *find(const char *name) const
    {
        return view->findChild<W *>(QLatin1String(name));
    }

    void click(const char *name) const
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name;
        button->click();
    }

    // The due block's controls shown now, in order.
    QStringList dueControls() const
    {
        QStringList shown;
        for (const char *name : {"dueDate", "dueTime", "addTime", "removeTime", "clearDue", "setDue", "holdBadge"})
            if (auto *w = find(name); w && w->isVisibleTo(view.get()))
                shown << QLatin1String(name);
        return shown;
    }

    QString toast() const { return view->confirmation().value_or(QStringLiteral("<none>")); }

    // The pane's context menu item with this text.
    static void trigger(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action->trigger();
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }
};

QCoro::Task<bool> deliver(Pane *pane, Handoff::Target target)
{
    pane->calls << QStringLiteral("handOff:") + target.id;
    if (!pane->gate.isOpen())
        co_await qCoro(&pane->gate, &TestSupport::Gate::opened);
    co_return pane->handoffSucceeds;
}

QDateTime at(int y, int mo, int d, int h, int mi, const char *zone)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone(QByteArray(zone)));
}

TEST(CardDetailView, ExcerptCollapsesAndExpands)
{
    Pane p;
    const QString seven = QStringLiteral("1\n2\n3\n4\n5\n6\n7");
    p.file = CardSourceText(p.card.id, seven, std::nullopt, now);
    CardDetailView &view = p.make();
    EXPECT_EQ(p.text("promise"), p.card.promise) << "markup shows as text";
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("promise"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(p.text("excerptText"), QStringLiteral("1\n2\n3\n4\n5\n6\u2026"));
    EXPECT_EQ(p.text("wordCount"), QStringLiteral("7 words of captured context"));
    auto *toggle = view.findChild<TactileButton *>(QStringLiteral("excerptToggle"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("Read captured context"));
    toggle->click();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(p.text("excerptText"), seven);
    EXPECT_EQ(view.findChild<TactileButton *>(QStringLiteral("excerptToggle"))->text(), QStringLiteral("Show less"));
    EXPECT_EQ(view.findChild<QPushButton *>(QStringLiteral("openSource"))->text(), QStringLiteral("Open Slack"));
}

TEST(CardDetailView, CapturedElsewhereAndSixFullLines)
{
    Pane p;
    p.make();
    EXPECT_EQ(p.text("sourceElsewhere"), QStringLiteral("Source text stays on the computer that captured it."));
    EXPECT_EQ(p.text("excerptText"), QStringLiteral("<none>"));

    Pane q;
    const QString six = QStringList(6, QString(79, QLatin1Char('w'))).join(QLatin1Char('\n'));
    q.file = CardSourceText(q.card.id, six, std::nullopt, now);
    q.make();
    EXPECT_EQ(q.text("excerptText"), six);
    EXPECT_FALSE(q.view->findChild<TactileButton *>(QStringLiteral("excerptToggle")));
}

TEST(CardDetailView, NextActionCommitsOnReturnAndFocusLossButNeverOnTeardown)
{
    Pane p;
    p.card.nextAction = QStringLiteral("draft it");
    p.card.detection = Cards::CardEvent::Detection{};
    CardDetailView &view = p.make();
    auto *field = view.findChild<QLineEdit *>(QStringLiteral("nextAction"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("draft it"));
    EXPECT_TRUE(view.showsSuggestedTag());

    field->setText(QStringLiteral("   "));
    EXPECT_FALSE(view.showsSuggestedTag());
    QApplication::setActiveWindow(&view);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(p.saved.size(), 1u);
    EXPECT_EQ(p.saved[0], std::nullopt) << "blanks clear a stored next action";

    // The stored value comes back; the field follows it.
    p.card.nextAction = QStringLiteral("call first");
    view.setCard(p.card);
    EXPECT_EQ(field->text(), QStringLiteral("call first"));
    EXPECT_FALSE(view.showsSuggestedTag()) << "not the next action the pane opened with";

    field->setText(QStringLiteral("typed, unsaved"));
    field->setFocus();
    p.view.reset();
    EXPECT_EQ(p.saved.size(), 1u) << "going away saves nothing";
}

TEST(CardDetailView, ClosingWhileShownDrawsTheTick)
{
    Pane p;
    CardDetailView &view = p.make();
    EXPECT_EQ(view.closeStrokeProgress(), 1);
    p.card.status = Card::Status::closed;
    p.card.closedAt = now;
    view.setCard(p.card);
    EXPECT_EQ(view.closeStrokeProgress(), 0);
    EXPECT_EQ(p.text("statusLine").left(7), QStringLiteral("Closed "));
}


TEST(CardDetailView, DueControlsAndWhatEachWrites)
{
    using Edit = std::function<void(Pane &)>;
    const auto button = [](const char *name) { return Edit([name](Pane &p) { p.click(name); }); };
    const auto pickDate = [](QDate date) {
        return Edit([date](Pane &p) { p.find<QDateEdit>("dueDate")->setDate(date); });
    };
    const auto pickTime = [](QTime time) {
        return Edit([time](Pane &p) { p.find<QTimeEdit>("dueTime")->setTime(time); });
    };
    struct Case {
        const char *name;
        std::optional<DueDate> due;
        const char *zone;
        QDateTime now;
        QStringList controls;
        QDate shownDate;
        Edit edit;
        std::optional<DueDate> written;
    };
    const QStringList dateOnly{"dueDate", "addTime", "clearDue"};
    const QStringList dateAndTime{"dueDate", "dueTime", "removeTime", "clearDue"};
    const QString berlin = QStringLiteral("Europe/Berlin");
    const Case cases[] = {
        {"set at 22:30 writes the next local day", std::nullopt, "America/Los_Angeles",
         at(2025, 3, 14, 22, 30, "America/Los_Angeles"), {"setDue"}, {}, button("setDue"),
         DueDate{"2025-03-15", std::nullopt, "America/Los_Angeles"}},
        {"add a time", DueDate{"2025-03-14", std::nullopt, berlin}, "Europe/Berlin", now, dateOnly, QDate(2025, 3, 14),
         button("addTime"), DueDate{"2025-03-14", "09:00", berlin}},
        {"remove the time", DueDate{"2025-03-14", "14:30", berlin}, "Europe/Berlin", now, dateAndTime,
         QDate(2025, 3, 14), button("removeTime"), DueDate{"2025-03-14", std::nullopt, berlin}},
        {"a new date keeps 14:30", DueDate{"2025-03-14", "14:30", berlin}, "Europe/Berlin", now, dateAndTime,
         QDate(2025, 3, 14), pickDate(QDate(2025, 3, 20)), DueDate{"2025-03-20", "14:30", berlin}},
        {"a new date adds no time", DueDate{"2025-03-14", std::nullopt, berlin}, "Europe/Berlin", now, dateOnly,
         QDate(2025, 3, 14), pickDate(QDate(2025, 3, 20)), DueDate{"2025-03-20", std::nullopt, berlin}},
        {"a new time keeps the day", DueDate{"2025-03-14", "14:30", berlin}, "Europe/Berlin", now, dateAndTime,
         QDate(2025, 3, 14), pickTime(QTime(16, 5)), DueDate{"2025-03-14", "16:05", berlin}},
        {"a day from another zone stays that day", DueDate{"2025-03-14", std::nullopt, "Pacific/Auckland"},
         "Europe/London", now, dateOnly, QDate(2025, 3, 14), button("addTime"),
         DueDate{"2025-03-14", "09:00", "Europe/London"}},
        {"a time from another zone converts as written", DueDate{"2025-03-14", "08:00", "Pacific/Auckland"},
         "Europe/London", now, dateAndTime, QDate(2025, 3, 13), button("removeTime"),
         DueDate{"2025-03-13", std::nullopt, "Europe/London"}},
        {"an unreadable date can only be set anew", DueDate{"2025-3", std::nullopt, berlin}, "Europe/Berlin",
         at(2025, 3, 14, 10, 0, "Europe/Berlin"), {"setDue"}, {}, button("setDue"),
         DueDate{"2025-03-15", std::nullopt, berlin}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pane p;
        p.card.due = c.due;
        p.calendar = Support::Calendar(QString::fromLatin1(c.zone));
        const QDateTime clockNow = c.now;
        p.clockNow = [clockNow] { return clockNow; };
        p.make();
        EXPECT_EQ(p.dueControls(), c.controls);
        if (c.shownDate.isValid()) {
            EXPECT_EQ(p.find<QDateEdit>("dueDate")->date(), c.shownDate);
        }
        c.edit(p);
        ASSERT_EQ(p.dues.size(), 1u);
        EXPECT_EQ(p.dues[0], c.written) << p.dues[0]->date.toStdString() << " "
                                        << p.dues[0]->time.value_or("-").toStdString() << " "
                                        << p.dues[0]->timeZone.toStdString();
    }

    // "Clear" removes the date; a hold shows its badge even without one.
    Pane p;
    p.card.due = DueDate{"2025-03-14", std::nullopt, berlin};
    p.card.holdEventID = QStringLiteral("hold-1");
    p.make();
    EXPECT_EQ(p.dueControls(), (QStringList{"dueDate", "addTime", "clearDue", "holdBadge"}));
    p.click("clearDue");
    ASSERT_EQ(p.dues.size(), 1u);
    EXPECT_EQ(p.dues[0], std::nullopt);
    p.card.due.reset();
    p.setCard();
    EXPECT_EQ(p.dueControls(), (QStringList{"setDue", "holdBadge"}));
}

TEST(CardDetailView, ATypedDateIsWrittenOnceWhenDone)
{
    Pane p;
    p.card.due = DueDate{"2025-03-14", std::nullopt, QStringLiteral("Europe/Berlin")};
    p.make();
    auto *date = p.find<QDateEdit>("dueDate");
    QApplication::setActiveWindow(p.view.get());
    date->setFocus();
    date->setCurrentSection(QDateTimeEdit::DaySection);
    date->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(date, QStringLiteral("20"));
    date->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(date, QStringLiteral("2026"));
    EXPECT_TRUE(p.dues.empty()) << "nothing while typing";
    QTest::keyClick(date, Qt::Key_Return);
    ASSERT_EQ(p.dues.size(), 1u);
    EXPECT_EQ(p.dues[0]->date, QStringLiteral("2026-03-20"));

    // The new value comes back; the rebuilt picker keeps the focus.
    p.card.due = p.dues[0];
    p.setCard();
    auto *rebuilt = p.find<QDateEdit>("dueDate");
    ASSERT_NE(rebuilt, date);
    EXPECT_EQ(rebuilt->date(), QDate(2026, 3, 20));
    EXPECT_TRUE(rebuilt->hasFocus());
    EXPECT_EQ(p.dues.size(), 1u);
}

TEST(CardDetailView, HoldFailureNoticeAndRetry)
{
    Pane p;
    p.make();
    EXPECT_FALSE(p.find("holdFailure"));
    p.holdFailure = QStringLiteral("Couldn't save the calendar hold. Your card is kept; try again.");
    p.setCard();
    EXPECT_EQ(p.text("holdFailureText"), *p.holdFailure);
    p.click("retryHold");
    EXPECT_EQ(p.calls, QStringList{"retry"});
    p.holdFailure.reset();
    p.setCard();
    EXPECT_FALSE(p.find("holdFailure"));
}

TEST(CardDetailView, ToastsReplaceEachOtherAndLastTheirOwnTime)
{
    Pane p;
    p.markdown = QString(7000, QLatin1Char('x')); // too long for a web address
    p.reduceMotion = true;                        // the toast goes without a fade
    p.make();
    p.click("copyMarkdown");
    EXPECT_EQ(p.toast(), QStringLiteral("Copied"));
    EXPECT_EQ(p.text("toast"), QStringLiteral("Copied"));
    p.scheduler.advance(std::chrono::milliseconds(1000));
    p.view->handOff(Handoff::chatgptWeb());
    EXPECT_EQ(p.toast(), QStringLiteral("Copied \u2014 paste into ChatGPT"));
    p.scheduler.advance(std::chrono::milliseconds(2000)); // 3.0 s: the first toast's time is up
    EXPECT_EQ(p.toast(), QStringLiteral("Copied \u2014 paste into ChatGPT"));
    p.scheduler.advance(std::chrono::milliseconds(400)); // 3.4 s
    EXPECT_EQ(p.toast(), QStringLiteral("<none>"));
    EXPECT_FALSE(p.find("toast")->isVisibleTo(p.view.get()));
    EXPECT_EQ(p.calls, (QStringList{"handOff:copy", "handOff:chatgpt-web"}));
}

TEST(CardDetailView, OneHandOffAtATimeAndTheBriefCarriesTheTypedNextAction)
{
    Pane p;
    p.gate.close();
    p.handoffSucceeds = false;
    CardDetailView &view = p.make();
    view.findChild<QLineEdit *>(QStringLiteral("nextAction"))->setText(QStringLiteral("send v2"));
    view.handOff(Handoff::claudeCLI());
    EXPECT_EQ(p.saved, std::vector<std::optional<QString>>{QStringLiteral("send v2")}) << "saved before the brief";
    EXPECT_TRUE(view.handoffInFlight());
    EXPECT_FALSE(p.find("copyMarkdown")->isEnabled());

    std::unique_ptr<QMenu> menu(view.makeContextMenu());
    Pane::trigger(menu.get(), QStringLiteral("Copy as Markdown"));
    EXPECT_EQ(p.calls, QStringList{"handOff:claude-cli"}) << "a second hand-off is dropped";
    EXPECT_EQ(p.toast(), QStringLiteral("<none>"));

    p.gate.open();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.handoffInFlight());
    EXPECT_TRUE(p.find("copyMarkdown")->isEnabled());
    EXPECT_EQ(p.toast(), QStringLiteral("Couldn't hand off to ") + Handoff::claudeCLI().title);
}

TEST(CardDetailView, AHandOffThatEndsAfterThePaneIsGoneTouchesNothing)
{
    Pane p;
    p.gate.close();
    p.make();
    p.view->handOff(Handoff::chatgptWeb());
    p.view.reset();
    p.gate.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.scheduler.pendingCount(), 0u) << "no toast was scheduled";
}

TEST(CardDetailView, CloseReopenAndRubOut)
{
    Pane p;
    CardDetailView &view = p.make();
    auto *status = p.find<QPushButton>("toggleStatus");
    EXPECT_EQ(status->text(), QStringLiteral("Close"));
    EXPECT_EQ(status->toolTip(), QStringLiteral("Close this card (Ctrl+Return)"));
    QApplication::setActiveWindow(&view);
    QTest::keyClick(view.windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(p.calls, QStringList{"close"});

    p.card.status = Card::Status::closed;
    p.card.closedAt = now;
    p.setCard();
    status = p.find<QPushButton>("toggleStatus");
    EXPECT_EQ(status->text(), QStringLiteral("Reopen"));
    EXPECT_EQ(status->toolTip(), QStringLiteral("Reopen this card (Ctrl+Return)"));
    status->click();

    // Rub out, from the "More" menu and the context menu, at once.
    auto *more = p.find<QToolButton>("more");
    QStringList items;
    for (QAction *action : more->menu()->actions())
        items << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(items, (QStringList{"Open source", "—", "Rub out"}));
    Pane::trigger(more->menu(), QStringLiteral("Rub out"));
    std::unique_ptr<QMenu> menu(view.makeContextMenu());
    items.clear();
    for (QAction *action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(items, (QStringList{"Copy as Markdown", "Reopen", "—", "Rub out"}));
    Pane::trigger(menu.get(), QStringLiteral("Rub out"));
    EXPECT_EQ(p.calls, (QStringList{"close", "reopen", "rubOut", "rubOut"}));
    EXPECT_FALSE(QApplication::activeModalWidget()) << "no confirmation step";
}

TEST(CardDetailView, BriefSheet)
{
    Pane p;
    p.markdown = QStringLiteral("# <b>Send</b> the deck\n\n- evidence");
    CardDetailView &view = p.make();
    view.findChild<QLineEdit *>(QStringLiteral("nextAction"))->setText(QStringLiteral("attach slides"));
    p.click("previewBrief");
    EXPECT_EQ(p.saved, std::vector<std::optional<QString>>{QStringLiteral("attach slides")});
    QDialog *sheet = view.briefSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto *brief = sheet->findChild<QPlainTextEdit *>(QStringLiteral("brief"));
    EXPECT_EQ(brief->toPlainText(), p.markdown);
    EXPECT_TRUE(brief->isReadOnly());
    EXPECT_TRUE(QFontInfo(brief->font()).fixedPitch());
    sheet->findChild<QPushButton *>(QStringLiteral("briefCopy"))->click();
    EXPECT_EQ(p.toast(), QStringLiteral("Copied"));
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
}

TEST(CardDetailView, FirstCardNote)
{
    Pane p;
    p.cardCount = 1;
    p.card.status = Card::Status::closed;
    p.card.closedAt = now;
    p.make();
    QWidget *note = p.find("firstCardNote");
    ASSERT_TRUE(note);
    QTest::mouseClick(note, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(p.opened.size(), 1u);
    EXPECT_EQ(p.opened[0], *CardDetail::feedbackMailURL());
    p.click("dismissFirstCardNote");
    Pane::settle();
    EXPECT_FALSE(p.find("firstCardNote"));
    EXPECT_EQ(p.opened.size(), 1u) << "dismissing opens nothing";

    Pane two;
    two.make();
    EXPECT_FALSE(two.find("firstCardNote"));

    // Dismissed for good: a new pane on the same defaults doesn't show it.
    p.view.reset();
    p.make();
    EXPECT_FALSE(p.find("firstCardNote"));
}

// The pane doesn't fade itself in: the page that places it runs the one
// transition (its own fade under the page's would show twice).
TEST(CardDetailView, NoFadeOfItsOwnAndAHeading)
{
    Pane p;
    CardDetailView &view = p.make();
    EXPECT_FALSE(view.widget()->graphicsEffect());
    EXPECT_FALSE(view.graphicsEffect());

    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(p.find("promise"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), p.card.promise);
}

// The pane paints no background of its own: what lies under it shows
// through its margins.
TEST(CardDetailView, SitsOnWhatIsBehindIt)
{
    Pane p;
    CardDetailView &view = p.make();
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    view.render(&image, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(4, view.height() / 2), QColor(Qt::magenta));
}

TEST(CardDetailView, TheStatusLineSitsRightUnderTheWrappedPromise)
{
    Pane p;
    p.card.promise = QStringList(12, QStringLiteral("promise")).join(QLatin1Char(' '));
    p.reduceMotion = true;
    p.make();
    QWidget *promise = p.find("promise");
    QWidget *status = p.find("statusLine");
    const int lineHeight = QFontMetrics(status->font()).lineSpacing();
    EXPECT_GT(promise->height(), QFontMetrics(promise->font()).lineSpacing()) << "the promise wraps";
    EXPECT_LE(status->height(), lineHeight + 2) << "one line of status, no more";
    EXPECT_LE(p.find("promiseBlock")->height(), promise->height() + 8 + lineHeight + 2);
}

TEST(CardDetailView, ANarrowPaneWrapsItsRowsInsteadOfCuttingThem)
{
    Pane p;
    p.card.due = DueDate{"2025-03-14", "14:30", QStringLiteral("Europe/Berlin")};
    p.card.holdEventID = QStringLiteral("hold-1");
    p.reduceMotion = true;
    CardDetailView &view = p.make();
    view.showConfirmation(QStringLiteral("Copied \u2014 paste into ChatGPT"));
    view.resize(400, 900);
    Pane::settle();
    EXPECT_LE(view.widget()->width(), view.viewport()->width());
    for (const char *name : {"holdBadge", "removeTime", "toggleStatus", "toast", "more", "statusLine"}) {
        QWidget *w = p.find(name);
        ASSERT_TRUE(w) << name;
        const QRect inView(w->mapTo(view.viewport(), QPoint()), w->size());
        EXPECT_TRUE(view.viewport()->rect().contains(inView)) << name;
    }
    EXPECT_GT(p.find("holdBadge")->mapTo(&view, QPoint()).y(), p.find("dueDate")->mapTo(&view, QPoint()).y())
        << "the badge went to the next line";

    // Without a toast, "Close" stays with the other buttons and "More" keeps right.
    p.scheduler.advance(std::chrono::milliseconds(CardDetail::toastMilliseconds));
    view.resize(700, 900);
    Pane::settle();
    const auto right = [&](const char *name) { return p.find(name)->mapTo(&view, QPoint(p.find(name)->width(), 0)).x(); };
    EXPECT_LT(right("toggleStatus") + 100, p.find("more")->mapTo(&view, QPoint()).x());
    EXPECT_EQ(p.find("toggleStatus")->mapTo(&view, QPoint()).x(), right("previewBrief") + 10);
}

} // namespace
