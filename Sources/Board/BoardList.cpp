#include "Sources/Board/BoardList.h"

#include "APPKit/Board/NotesStore.h"

#include <QSet>
#include <algorithm>
#include <array>

namespace BoardList {

const QList<Filter> &allFilters()
{
    static const QList<Filter> filters{Filter::all, Filter::open, Filter::closed, Filter::dictations};
    return filters;
}

QString rawValue(Filter filter)
{
    switch (filter) {
    case Filter::all:
        return QStringLiteral("All");
    case Filter::open:
        return QStringLiteral("Open");
    case Filter::closed:
        return QStringLiteral("Closed");
    case Filter::dictations:
        return QStringLiteral("Dictations");
    }
    return {};
}

std::optional<Filter> filterFromRawValue(const QString &raw)
{
    for (Filter filter : allFilters())
        if (rawValue(filter) == raw)
            return filter;
    return std::nullopt;
}

QUuid Item::id() const
{
    if (const auto *c = card())
        return c->id;
    return std::get<Board::Note>(value).id();
}

QString dictationsTitle() { return QStringLiteral("Dictations"); }

QList<Item> shown(const QList<Board::Note> &searchAnswer, const QList<Cards::Card> &cards, const QString &query,
                  Filter filter)
{
    QSet<QUuid> matchingCards;
    QList<Board::Note> notes;
    for (const Board::Note &note : searchAnswer) {
        if (note.kind == Board::Note::Kind::card)
            matchingCards.insert(note.id());
        else
            notes.append(note);
    }
    std::stable_sort(notes.begin(), notes.end(), [](const Board::Note &a, const Board::Note &b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        return a.createdAt() > b.createdAt();
    });

    QList<Item> items;
    const bool searching = !query.isEmpty();
    if (filter != Filter::dictations) {
        for (const Cards::Card &card : cards) {
            if (searching && !matchingCards.contains(card.id))
                continue;
            if (filter == Filter::open && !card.isOpen())
                continue;
            if (filter == Filter::closed && card.isOpen())
                continue;
            items.append(Item{card});
        }
    }
    if (filter == Filter::all || filter == Filter::dictations) {
        items.reserve(items.size() + notes.size());
        for (Board::Note &note : notes)
            items.append(Item{std::move(note)});
    }
    return items;
}

QList<Item> shown(const Board::NotesStore &store, const QString &query, Filter filter)
{
    // Without a query the answer only feeds the plain notes, and every card
    // is listed whatever the answer says.
    return shown(store.search(query), store.cards(), query, filter);
}

QList<Section> sections(const QList<Item> &items, const QDateTime &now, const Support::Calendar &calendar)
{
    std::array<QList<Item>, 5> buckets;
    QList<Item> notes;
    for (const Item &item : items) {
        if (const auto *card = item.card())
            buckets[std::size_t(Cards::Urgency::rawValue(card->urgency(now, calendar)))].append(item);
        else
            notes.append(item);
    }
    QList<Section> result;
    for (Cards::CardUrgency urgency : Cards::Urgency::allCases()) {
        auto &bucket = buckets[std::size_t(Cards::Urgency::rawValue(urgency))];
        if (!bucket.isEmpty())
            result.append(Section{Cards::Urgency::title(urgency), urgency, std::move(bucket)});
    }
    if (!notes.isEmpty())
        result.append(Section{dictationsTitle(), std::nullopt, std::move(notes)});
    return result;
}

QString filterEmptyCopy(const QString &query, Filter filter)
{
    if (!query.isEmpty())
        return QStringLiteral("Nothing matches \u201C") + query + QStringLiteral("\u201D.");
    switch (filter) {
    case Filter::all:
        return QStringLiteral("Nothing here yet.");
    case Filter::open:
        return QStringLiteral("No open cards.");
    case Filter::closed:
        return QStringLiteral("No closed cards yet.");
    case Filter::dictations:
        return QStringLiteral("No plain dictations yet.");
    }
    return {};
}

std::optional<OpenVia> select(const std::optional<QUuid> &selected, const QUuid &card, const QString &query)
{
    if (selected == card)
        return std::nullopt;
    return query.isEmpty() ? OpenVia::unprompted : OpenVia::search;
}

std::optional<QUuid> autoSelection(const std::optional<QUuid> &selected, const QList<Cards::Card> &cards)
{
    if (selected)
        return std::nullopt;
    for (const Cards::Card &card : cards)
        if (card.isOpen())
            return card.id;
    return std::nullopt;
}

QList<QUuid> ids(const QList<Item> &items)
{
    QList<QUuid> result;
    result.reserve(items.size());
    for (const Item &item : items)
        result.append(item.id());
    return result;
}

} // namespace BoardList
