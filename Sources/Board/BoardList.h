#pragma once
// The rules of the Cards page's list: which rows a search and a filter list,
// how the listed cards are grouped by urgency with the plain dictations after
// them, the text shown when nothing is listed, and when a card becomes the
// selected one. Pure functions over values the page passes in; nothing is
// kept between calls.

#include "APPKit/Board/Note.h"
#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardUrgency.h"
#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>
#include <variant>

namespace Board {
class NotesStore;
}

namespace BoardList {

enum class Filter { all, open, closed, dictations };
// The filters in their order on the page.
const QList<Filter> &allFilters();
// "All", "Open", "Closed", "Dictations": also the segment labels.
QString rawValue(Filter filter);
std::optional<Filter> filterFromRawValue(const QString &raw);

// One listed row: a card, or a plain note (a dictation, hold or link).
struct Item {
    std::variant<Cards::Card, Board::Note> value;
    QUuid id() const;
    const Cards::Card *card() const { return std::get_if<Cards::Card>(&value); }
    const Board::Note *note() const { return std::get_if<Board::Note>(&value); }
};

// A titled group of the list; `urgency` is absent only for "Dictations".
struct Section {
    QString title;
    std::optional<Cards::CardUrgency> urgency;
    QList<Item> items;
};

QString dictationsTitle();

// The rows listed for the query (exactly as typed) and filter, given the
// store's search answer for that query and the store's cards in their own
// order. Cards keep the store's card order, never the search answer's; plain
// notes come pinned first, newest first, ties in the answer's order.
QList<Item> shown(const QList<Board::Note> &searchAnswer, const QList<Cards::Card> &cards, const QString &query,
                  Filter filter);
// The same, asking the store.
QList<Item> shown(const Board::NotesStore &store, const QString &query, Filter filter);

// `items` grouped by the urgency of each card at `now` (taken once by the
// caller for the whole walk), buckets in their order and empty ones left
// out, then "Dictations" when any note is listed.
QList<Section> sections(const QList<Item> &items, const QDateTime &now, const Support::Calendar &calendar);

// The text shown in place of an empty list.
QString filterEmptyCopy(const QString &query, Filter filter);

// How a clicked card is opened.
enum class OpenVia { unprompted, search };
// What a click on `card` does: nothing when it is already the selected one,
// else select it and open it by the route the query implies.
std::optional<OpenVia> select(const std::optional<QUuid> &selected, const QUuid &card, const QString &query);

// The card the page selects on its own when it comes on screen: the first
// open card in the store's order while nothing is selected. A selection that
// is set stays, even when its card is gone.
std::optional<QUuid> autoSelection(const std::optional<QUuid> &selected, const QList<Cards::Card> &cards);

// The ids of `items` in order: the list animates only when these change.
QList<QUuid> ids(const QList<Item> &items);

} // namespace BoardList
