#include "Sources/Reply/ReplyGroundingChecks.h"

#include <algorithm>

namespace Reply {

ReplyGroundingChecks ReplyGroundingChecks::standard()
{
    // Until scheduling requests and claims can be read, no time question is
    // recognised and no claim is refused.
    return {[](const ReplyContext &, const QDateTime &) { return false; },
            [](const QString &, const QStringList &, const ReplyContext &) { return true; }};
}

QStringList idsNaming(const QStringList &used, const QStringList &known)
{
    QStringList kept;
    for (const QString &id : used)
        if (known.contains(id))
            kept.append(id);
    return kept;
}

QStringList uniqueSorted(QStringList ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

QStringList factIDs(const ReplyContext &context)
{
    QStringList ids;
    for (const ReplyFact &fact : context.facts)
        ids.append(fact.id);
    return ids;
}

QStringList evidenceIDs(const ReplyContext &context)
{
    QStringList ids;
    for (const ReplyEvidence &item : context.evidence)
        ids.append(item.id);
    return ids;
}

} // namespace Reply
