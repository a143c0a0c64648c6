#pragma once
// One projected accessibility element: plain values only, children owned by
// value, so a captured tree can be compared, handed between threads and built
// by hand.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace Reply {

struct ReplyAXNode {
    QString role; // always present
    std::optional<QString> subrole;
    std::optional<QString> identifier;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> help;
    std::optional<QString> value;
    std::optional<QString> placeholder;
    QList<ReplyAXNode> children; // in the element's own order

    // The first node in pre-order (this node, then each child's subtree in
    // order) whose identifier is present and exactly equal to `identifier`;
    // null when none. The pointer lives as long as this tree is unchanged.
    const ReplyAXNode *first(const QString &identifier) const;
    // The same search with a predicate, called at most once per node, in
    // pre-order, and never after the first match.
    const ReplyAXNode *first(const std::function<bool(const ReplyAXNode &)> &where) const;

    bool operator==(const ReplyAXNode &) const = default;
};

} // namespace Reply
