#include "Sources/Vedizuvizor/VedizuvizorView.h"

#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTimeZone>

using Cards::Card;
using Cards::CardSource;
using Cards::DueDate;

namespace {

const Support::Calendar utc(QStringLiteral("UTC"));
// Wednesday noon.
const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::utc());

CardSource source(const QString &app, std::optional<QUrl> link = std::nullopt)
{
    CardSource s;
    s.appName = app;
    s.deepLink = std::move(link);
    s.capturedAt = now.addDays(-1);
    return s;
}

// `lastEvent` in minutes before now; `due` days from today (nullopt: none).
Card card(const QString &promise, bool open, std::optional<CardSource> src, int lastEvent = 0,
          std::optional<int> due = std::nullopt)
{
    Card c;
    c.id = QUuid::createUuid();
    c.promise = promise;
    c.status = open ? Card::Status::open : Card::Status::closed;
    c.source = std::move(src);
    c.createdAt = now.addDays(-30);
    c.lastEventAt = now.addSecs(-60 * lastEvent);
    if (due)
        c.due = DueDate{now.date().addDays(*due).toString(Qt::ISODate), std::nullopt, QStringLiteral("UTC")};
    return c;
}

// Board order: open first, newest last event first.
QList<Card> boardOrder(QList<Card> cards)
{
    std::stable_sort(cards.begin(), cards.end(), [](const Card &a, const Card &b) {
        if (a.isOpen() != b.isOpen())
            return a.isOpen();
        return a.lastEventAt > b.lastEventAt;
    });
    return cards;
}

QStringList promises(const QList<Card> &cards)
{
    QStringList out;
    for (const auto &c : cards)
        out.append(c.promise);
    return out;
}

QString groupsText(const QList<Vedizuvizor::SourceGroup> &groups)
{
    QStringList out;
    for (const auto &g : groups)
        out.append(g.name + u' ' + QString::number(g.sources.size()));
    return out.join(QStringLiteral(", "));
}

} // namespace

TEST(VedizuvizorLists, EdgeCases)
{
    const auto slack = source(QStringLiteral("Slack"));
    const auto gmailInBrowser = source(QStringLiteral("Google Chrome"), QUrl(QStringLiteral("https://mail.google.com/mail/u/0")));
    struct Case {
        const char *name;
        QList<Card> cards;
        QStringList sourcedOpen, resolved, needsSource;
        QString groups;
        bool hasCards = true;
    } cases[] = {
        {"empty board", {}, {}, {}, {}, QString(), false},
        {"only source-less open cards",
         {card(QStringLiteral("a"), true, std::nullopt, 1), card(QStringLiteral("b"), true, std::nullopt, 2)},
         {}, {}, {QStringLiteral("a"), QStringLiteral("b")}, QString()},
        {"a closed card without a source is in no list but fills the grid",
         {card(QStringLiteral("c"), false, std::nullopt)}, {}, {}, {}, QString()},
        {"overdue before today even when older; two today cards newest first",
         {card(QStringLiteral("today-new"), true, slack, 1, 0), card(QStringLiteral("today-old"), true, slack, 5, 0),
          card(QStringLiteral("overdue"), true, slack, 50, -2)},
         {QStringLiteral("overdue"), QStringLiteral("today-new"), QStringLiteral("today-old")}, {}, {},
         QStringLiteral("Slack 3")},
        {"no due date counts as later, after the week",
         {card(QStringLiteral("undated"), true, slack, 1), card(QStringLiteral("in-5-days"), true, slack, 9, 5),
          card(QStringLiteral("in-20-days"), true, slack, 3, 20)},
         {QStringLiteral("in-5-days"), QStringLiteral("undated"), QStringLiteral("in-20-days")}, {}, {},
         QStringLiteral("Slack 3")},
        {"closed cards with a source keep board order",
         {card(QStringLiteral("r1"), false, slack, 1), card(QStringLiteral("r2"), false, slack, 2)},
         {}, {QStringLiteral("r1"), QStringLiteral("r2")}, {}, QStringLiteral("Slack 2")},
        {"groups by brand, then count, then name; case splits names",
         {card(QStringLiteral("g1"), true, gmailInBrowser, 1), card(QStringLiteral("g2"), false, source(QStringLiteral("Gmail"))),
          card(QStringLiteral("g3"), true, source(QStringLiteral("gmail")), 3),
          card(QStringLiteral("s1"), true, slack, 4), card(QStringLiteral("s2"), true, slack, 5),
          card(QStringLiteral("s3"), false, slack, 6), card(QStringLiteral("m1"), true, source(QStringLiteral("Messages")), 7),
          card(QStringLiteral("z1"), true, source(QStringLiteral("zed")), 8),
          card(QStringLiteral("z2"), true, source(QStringLiteral("Zed")), 9)},
         {QStringLiteral("g1"), QStringLiteral("g3"), QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("m1"),
          QStringLiteral("z1"), QStringLiteral("z2")},
         {QStringLiteral("g2"), QStringLiteral("s3")}, {},
         QStringLiteral("Gmail 3, Slack 3, Messages 1, Zed 1, zed 1")},
    };
    for (const Case &c : cases) {
        const auto lists = Vedizuvizor::evaluate(boardOrder(c.cards), now, utc);
        EXPECT_EQ(lists.hasCards, c.hasCards) << c.name;
        EXPECT_EQ(promises(lists.sourcedOpen), c.sourcedOpen) << c.name;
        EXPECT_EQ(promises(lists.resolved), c.resolved) << c.name;
        EXPECT_EQ(promises(lists.needsSource), c.needsSource) << c.name;
        EXPECT_EQ(groupsText(lists.sourceGroups), c.groups) << c.name;
    }
    EXPECT_EQ(Vedizuvizor::needsSourceSentence(1), QStringLiteral("1 open commitment has no inspectable source."));
    EXPECT_EQ(Vedizuvizor::needsSourceSentence(2), QStringLiteral("2 open commitments have no inspectable source."));
}

TEST(VedizuvizorLists, UrgencyIsReadOnceAtOneMoment)
{
    // A deadline that passes while the list is sorted must not move the card
    // half-way: every card is ranked against the one moment given.
    QList<Card> cards;
    for (int i = 0; i < 200; ++i)
        cards.append(card(QStringLiteral("c%1").arg(i), true, source(QStringLiteral("Slack")), i, (i % 3) - 1));
    const auto first = Vedizuvizor::sourcedOpen(cards, now, utc);
    EXPECT_EQ(promises(first), promises(Vedizuvizor::sourcedOpen(cards, now, utc)));
    for (qsizetype i = 1; i < first.size(); ++i)
        EXPECT_LE(int(first[i - 1].urgency(now, utc)), int(first[i].urgency(now, utc)));
}

namespace {

template <typename W>
QList<W *> named(QWidget *root, const QString &name)
{
    return root->findChildren<W *>(name);
}

QStringList labelTexts(QWidget *root)
{
    QStringList out;
    for (auto *label : root->findChildren<QLabel *>())
        out.append(label->text());
    return out;
}

} // namespace

TEST(VedizuvizorView, DrawsTheGridAndLeadsIntoCards)
{
    QList<Card> cards;
    for (int i = 0; i < 10; ++i)
        cards.append(card(QStringLiteral("open %1").arg(i), true, source(QStringLiteral("Slack")), i));
    for (int i = 0; i < 7; ++i)
        cards.append(card(QStringLiteral("closed %1").arg(i), false, source(QStringLiteral("Gmail")), i));
    cards.append(card(QStringLiteral("bare newest"), true, std::nullopt, 0));
    cards.append(card(QStringLiteral("bare older"), true, std::nullopt, 30));
    cards[0].nextAction = QString(); // present but empty: no next-step block
    cards = boardOrder(cards);

    QList<QUuid> opened;
    std::optional<std::optional<QUuid>> reviewed;
    VedizuvizorView view({[&] { return cards; }, [] { return now; }, utc,
                          [&](const QUuid &id) { opened.append(id); },
                          [&](const std::optional<QUuid> &id) { reviewed = id; }});
    view.resize(1100, 1400);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Vedizuvizor evidence overview"));

    QWidget *page = view.widget();
    ASSERT_EQ(named<QWidget>(page, QStringLiteral("focusCard")).size(), 1);
    EXPECT_TRUE(named<QWidget>(page, QStringLiteral("nextStep")).isEmpty());
    EXPECT_EQ(named<QLabel>(page, QStringLiteral("focusPromise"))[0]->text(), QStringLiteral("open 0"));
    const auto also = named<QWidget>(page, QStringLiteral("Also on your mind"));
    ASSERT_EQ(also.size(), 1);
    EXPECT_EQ(also[0]->findChildren<TactileButton *>(QStringLiteral("evidenceRow")).size(), 8);
    const auto resolved = named<QWidget>(page, QStringLiteral("Recently resolved"));
    EXPECT_EQ(resolved[0]->findChildren<TactileButton *>(QStringLiteral("evidenceRow")).size(), 5);
    const auto counts = [&](const QString &row) {
        return named<QWidget>(page, row)[0]->findChild<QLabel *>(QStringLiteral("count"))->text();
    };
    EXPECT_EQ(counts(QStringLiteral("Open with a source")), QStringLiteral("10"));
    EXPECT_EQ(counts(QStringLiteral("Resolved with a source")), QStringLiteral("7"));
    EXPECT_EQ(counts(QStringLiteral("Source needed")), QStringLiteral("2"));
    EXPECT_TRUE(labelTexts(page).contains(QStringLiteral("2 open commitments have no inspectable source.")));

    also[0]->findChildren<TactileButton *>(QStringLiteral("evidenceRow"))[0]->click();
    named<TactileButton>(page, QStringLiteral("reviewCommitment"))[0]->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], view.lists().sourcedOpen[1].id);
    EXPECT_EQ(opened[1], view.lists().sourcedOpen[0].id);
    named<TactileButton>(page, QStringLiteral("reviewInCards"))[0]->click();
    ASSERT_TRUE(reviewed && *reviewed);
    EXPECT_EQ(**reviewed, view.lists().needsSource[0].id);
    EXPECT_EQ(view.lists().needsSource[0].promise, QStringLiteral("bare newest"));

    cards.clear();
    view.reload();
    EXPECT_EQ(named<QWidget>(view.widget(), QStringLiteral("emptyState")).size(), 1);
    EXPECT_TRUE(named<QWidget>(view.widget(), QStringLiteral("evidenceGrid")).isEmpty());
}

TEST(VedizuvizorView, WrappedTextsGetTheHeightTheirLinesNeed)
{
    // The empty state's explanation wraps over three lines at this width;
    // the rows' promises are cut at two lines on purpose and left out.
    QList<Card> cards;
    VedizuvizorView view({[&] { return cards; }, [] { return now; }, utc, [](const QUuid &) {},
                          [](const std::optional<QUuid> &) {}});
    const auto check = [&](const char *state) {
        view.resize(1000, 800);
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        int wrapped = 0;
        for (auto *label : view.widget()->findChildren<QLabel *>()) {
            if (!label->wordWrap() || !label->isVisibleTo(view.widget()) || label->maximumHeight() < QWIDGETSIZE_MAX)
                continue;
            ++wrapped;
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << state << ": " << label->text().toStdString();
        }
        EXPECT_GT(wrapped, 0) << state;
    };
    check("empty");
    for (int i = 0; i < 3; ++i)
        cards.append(card(QStringLiteral("I'll send the revised onboarding deck with the finance notes and the "
                                         "purchase order reference before the review %1").arg(i),
                          true, source(QStringLiteral("Slack")), i));
    cards = boardOrder(cards);
    view.reload();
    check("grid");
}
