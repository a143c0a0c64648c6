#include "Sources/Board/BoardList.h"

#include "APPKit/Board/NotesStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

using BoardList::Filter;
using Board::Note;
using Cards::Card;
using Cards::DueDate;

namespace {

const Support::Calendar utc(QStringLiteral("UTC"));
// A Wednesday, noon.
const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::utc());

Card card(const QString &promise, bool open = true, std::optional<int> dueInDays = std::nullopt)
{
    Card c;
    c.id = QUuid::createUuid();
    c.promise = promise;
    c.status = open ? Card::Status::open : Card::Status::closed;
    c.createdAt = now.addDays(-3);
    c.lastEventAt = c.createdAt;
    if (dueInDays)
        c.due = DueDate{now.date().addDays(*dueInDays).toString(Qt::ISODate), std::nullopt, QStringLiteral("UTC")};
    return c;
}

Note cardRow(const Card &c) { return Note(c.id, c.promise, c.createdAt, false, Note::Kind::card); }

Note note(const QString &text, int minutesAgo, bool pinned = false, Note::Kind kind = Note::Kind::dictation)
{
    return Note(QUuid::createUuid(), text, now.addSecs(-60 * minutesAgo), pinned, kind);
}

QStringList texts(const QList<BoardList::Item> &items)
{
    QStringList out;
    for (const auto &item : items)
        out << (item.card() ? item.card()->promise : item.note()->text);
    return out;
}

QStringList titles(const QList<BoardList::Section> &sections)
{
    QStringList out;
    for (const auto &s : sections)
        out << s.title;
    return out;
}

// A board of every kind: overdue, today, later and closed cards, a
// dictation and a hold; cards in the store's order, the answer newest first.
struct Fixture {
    Card overdue = card(QStringLiteral("send the deck"), true, -2);
    Card today = card(QStringLiteral("call Ana"), true, 0);
    Card later = card(QStringLiteral("book flights"), true, 20);
    Card closed = card(QStringLiteral("pay rent"), false);
    Note dictation = note(QStringLiteral("a plain dictation"), 5);
    Note hold = note(QStringLiteral("held: review"), 1, false, Note::Kind::hold);
    QList<Card> cards{overdue, today, later, closed};
    QList<Note> answer{cardRow(closed), hold, dictation, cardRow(later), cardRow(today), cardRow(overdue)};
};

TEST(BoardList, FiltersAndSectionsOverEveryKind)
{
    Fixture f;
    struct Case {
        Filter filter;
        QStringList rows;
        QStringList sections;
    } cases[] = {
        {Filter::all,
         {"send the deck", "call Ana", "book flights", "pay rent", "held: review", "a plain dictation"},
         {"Overdue", "Today", "Later", "Done", "Dictations"}},
        {Filter::open, {"send the deck", "call Ana", "book flights"}, {"Overdue", "Today", "Later"}},
        {Filter::closed, {"pay rent"}, {"Done"}},
        {Filter::dictations, {"held: review", "a plain dictation"}, {"Dictations"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(BoardList::rawValue(c.filter).toStdString());
        const auto items = BoardList::shown(f.answer, f.cards, QString(), c.filter);
        EXPECT_EQ(texts(items), c.rows);
        const auto sections = BoardList::sections(items, now, utc);
        EXPECT_EQ(titles(sections), c.sections);
        for (const auto &s : sections)
            EXPECT_EQ(s.urgency.has_value(), s.title != QStringLiteral("Dictations"));
    }
}

TEST(BoardList, SearchKeepsTheStoreCardOrderAndNotesPinnedFirst)
{
    Fixture f;
    // The answer names the later card first; the list keeps the store's order.
    const QList<Note> answer{cardRow(f.later), cardRow(f.overdue)};
    EXPECT_EQ(texts(BoardList::shown(answer, f.cards, QStringLiteral("e"), Filter::all)),
              (QStringList{"send the deck", "book flights"}));

    const Note newer = note(QStringLiteral("newer"), 1);
    const Note pinnedOld = note(QStringLiteral("pinned old"), 90, true);
    const Note pinnedNew = note(QStringLiteral("pinned new"), 30, true);
    const Note tieA = note(QStringLiteral("tie a"), 60);
    Note tieB(QUuid::createUuid(), QStringLiteral("tie b"), tieA.createdAt(), false, Note::Kind::link);
    EXPECT_EQ(texts(BoardList::shown({newer, tieA, pinnedOld, tieB, pinnedNew}, {}, QString(), Filter::dictations)),
              (QStringList{"pinned new", "pinned old", "newer", "tie a", "tie b"}));
}

TEST(BoardList, EmptyCopy)
{
    struct Case {
        QString query;
        Filter filter;
        QString text;
    } cases[] = {
        {"", Filter::all, "Nothing here yet."},
        {"", Filter::open, "No open cards."},
        {"", Filter::closed, "No closed cards yet."},
        {"", Filter::dictations, "No plain dictations yet."},
        {"  ", Filter::all, QStringLiteral("Nothing matches \u201C  \u201D.")},
        {"zz", Filter::open, QStringLiteral("Nothing matches \u201Czz\u201D.")},
        {"<img src=x>", Filter::closed, QStringLiteral("Nothing matches \u201C<img src=x>\u201D.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BoardList::filterEmptyCopy(c.query, c.filter), c.text) << c.query.toStdString();
}

TEST(BoardList, SelectionRules)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    EXPECT_EQ(BoardList::select(a, a, QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(BoardList::select(a, b, QStringLiteral("a")), BoardList::OpenVia::search);
    EXPECT_EQ(BoardList::select(std::nullopt, b, QString()), BoardList::OpenVia::unprompted);

    Fixture f;
    EXPECT_EQ(BoardList::autoSelection(std::nullopt, {f.closed, f.today, f.later}), f.today.id);
    EXPECT_EQ(BoardList::autoSelection(std::nullopt, {f.closed}), std::nullopt);
    // A set selection stays, even for a card that is gone.
    EXPECT_EQ(BoardList::autoSelection(QUuid::createUuid(), f.cards), std::nullopt);
}

// Through a real store: spaces are searched as typed, ".*" literally, and
// tombstones are never listed.
TEST(BoardList, ShownFromTheStore)
{
    QTemporaryDir dir;
    Board::NotesStore store(Board::NotesStore::Directory{dir.path()}, utc);
    ASSERT_TRUE(store.add(QStringLiteral("call  the bank"), QUuid::createUuid(), now.addSecs(-60)));
    ASSERT_TRUE(store.add(QStringLiteral("regex .* here"), QUuid::createUuid(), now.addSecs(-120)));
    const auto gone = store.add(QStringLiteral("gone for good"), QUuid::createUuid(), now.addSecs(-180));
    ASSERT_TRUE(gone);
    store.remove(*gone);

    EXPECT_EQ(texts(BoardList::shown(store, QStringLiteral("  "), Filter::all)), QStringList{"call  the bank"});
    EXPECT_EQ(texts(BoardList::shown(store, QStringLiteral(".*"), Filter::all)), QStringList{"regex .* here"});
    EXPECT_EQ(texts(BoardList::shown(store, QString(), Filter::dictations)),
              (QStringList{"call  the bank", "regex .* here"}));
    EXPECT_TRUE(BoardList::shown(store, QString(), Filter::open).isEmpty());
}

} // namespace
