#include "Sources/Reply/ReplyGroundingChecks.h"

#include "APPKit/Support/Calendar.h"
#include "Sources/Reply/ReplyCalendarClaimGuard.h"
#include "Sources/Reply/ReplyCalendarQuery.h"

#include <algorithm>

namespace Reply {

ReplyGroundingChecks ReplyGroundingChecks::standard()
{
    // The calendar is read at each call, so a change of the user's zone
    // applies at once.
    return {[](const ReplyContext &context, const QDateTime &now) {
                return ReplyCalendarQuery::detect(context, now, Support::Calendar::current()).has_value();
            },
            [](const QString &reply, const QStringList &selectedFactIDs, const ReplyContext &context) {
                return ReplyCalendarClaimGuard::validate(reply, selectedFactIDs, context, Support::Calendar::current());
            }};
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
