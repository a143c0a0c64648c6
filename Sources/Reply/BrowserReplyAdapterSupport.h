#pragma once
// What the Gmail and LinkedIn page adapters share: walking a projected tree,
// its leaf texts, the normalisation of every text they read, the owner and
// source they build, and the eligibility of a context for a reply.

#include "APPKit/Reply/ReplyContext.h"
#include "Sources/Reply/ReplySurfaceSnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Reply::BrowserReplyAdapterSupport {

// The node and all its descendants in pre-order.
QList<const ReplyAXNode *> allNodes(const ReplyAXNode &node);
// The normalised value, else title, else description of every childless
// "AXStaticText" or "AXLink" below (and including) the node; empty ones left out.
QStringList leafTexts(const ReplyAXNode &node);
// The first "AXList" among `nodes` with a child for which `isItem` holds: the
// message list of a conversation page.
template <typename Predicate>
const ReplyAXNode *firstListHolding(const QList<const ReplyAXNode *> &nodes, Predicate isItem)
{
    for (const ReplyAXNode *node : nodes) {
        if (node->role != QLatin1String("AXList"))
            continue;
        for (const ReplyAXNode &child : node->children)
            if (isItem(child))
                return node;
    }
    return nullptr;
}
// No-break and narrow no-break spaces become spaces, then white space and
// line breaks are trimmed; absent is empty.
QString normalized(const std::optional<QString> &text);

// The context of a page: owner from the snapshot, the page's source, the
// turns, the composer's normalised draft; cut to the standard budget.
ReplyContext makeContext(const ReplySurfaceSnapshot &snapshot, const QString &conversationID, const QString &composerPart,
                         const QString &appName, const QString &adapterID, const QString &iconName, const QUrl &page,
                         QList<ReplyTurn> turns, const ReplyAXNode &composer);

// The context when it may get a reply: no draft, at least one turn, and the
// newest turn from the other person.
std::optional<ReplyContext> eligible(std::optional<ReplyContext> context);

} // namespace Reply::BrowserReplyAdapterSupport
