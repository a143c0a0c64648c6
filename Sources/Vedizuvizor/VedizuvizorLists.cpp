#include "Sources/Vedizuvizor/VedizuvizorLists.h"

#include "Sources/DesignSystem/SourceIcons.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace Vedizuvizor {

QList<Cards::Card> sourcedOpen(const QList<Cards::Card> &cards, const QDateTime &now, const Support::Calendar &calendar)
{
    struct Ranked {
        int urgency;
        const Cards::Card *card;
    };
    // An open card's urgency depends only on its due date, and boards repeat
    // due dates: each distinct one is resolved once.
    QHash<QString, int> byDue;
    std::vector<Ranked> ranked;
    for (const Cards::Card &card : cards) {
        if (!card.isOpen() || !card.source)
            continue;
        if (!card.due) {
            ranked.push_back({int(Cards::CardUrgency::later), &card});
            continue;
        }
        const QString key = card.due->date + u'|' + (card.due->time ? u'T' + *card.due->time : QString()) + u'|'
            + card.due->timeZone;
        auto found = byDue.constFind(key);
        if (found == byDue.constEnd())
            found = byDue.insert(key, int(card.urgency(now, calendar)));
        ranked.push_back({*found, &card});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.urgency != b.urgency)
            return a.urgency < b.urgency;
        return a.card->lastEventAt > b.card->lastEventAt;
    });
    QList<Cards::Card> out;
    out.reserve(qsizetype(ranked.size()));
    for (const Ranked &r : ranked)
        out.append(*r.card);
    return out;
}

QList<Cards::Card> resolved(const QList<Cards::Card> &cards)
{
    QList<Cards::Card> out;
    for (const Cards::Card &card : cards)
        if (!card.isOpen() && card.source)
            out.append(card);
    return out;
}

QList<Cards::Card> needsSource(const QList<Cards::Card> &cards)
{
    QList<Cards::Card> out;
    for (const Cards::Card &card : cards)
        if (card.isOpen() && !card.source)
            out.append(card);
    return out;
}

QString groupName(const Cards::CardSource &source)
{
    if (const auto brand = SourceAppBrands::resolve(source))
        return SourceAppBrands::displayName(*brand);
    return source.appName;
}

QList<SourceGroup> sourceGroups(const QList<Cards::Card> &cards)
{
    QList<SourceGroup> groups;
    QHash<QString, qsizetype> index;
    for (const Cards::Card &card : cards) {
        if (!card.source)
            continue;
        const QString name = groupName(*card.source);
        auto found = index.constFind(name);
        if (found == index.constEnd()) {
            found = index.insert(name, groups.size());
            groups.append({name, {}});
        }
        groups[*found].sources.append(*card.source);
    }
    std::sort(groups.begin(), groups.end(), [](const SourceGroup &a, const SourceGroup &b) {
        if (a.sources.size() != b.sources.size())
            return a.sources.size() > b.sources.size();
        return a.name < b.name; // code unit by code unit, not by locale
    });
    return groups;
}

QString needsSourceSentence(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" open ")
        + (count == 1 ? QStringLiteral("commitment has") : QStringLiteral("commitments have"))
        + QStringLiteral(" no inspectable source.");
}

Lists evaluate(const QList<Cards::Card> &cards, const QDateTime &now, const Support::Calendar &calendar)
{
    return {!cards.isEmpty(), sourcedOpen(cards, now, calendar), resolved(cards), needsSource(cards),
            sourceGroups(cards)};
}

} // namespace Vedizuvizor
