#include "Sources/Reply/ReplyAXNode.h"

namespace Reply {

const ReplyAXNode *ReplyAXNode::first(const QString &wanted) const
{
    return first([&wanted](const ReplyAXNode &node) { return node.identifier && *node.identifier == wanted; });
}

const ReplyAXNode *ReplyAXNode::first(const std::function<bool(const ReplyAXNode &)> &where) const
{
    if (where(*this))
        return this;
    for (const ReplyAXNode &child : children)
        if (const ReplyAXNode *hit = child.first(where))
            return hit;
    return nullptr;
}

} // namespace Reply
