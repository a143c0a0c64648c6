#pragma once
// A LinkedIn messaging page's projected tree as a reply context: message
// groups found by their sender lines ("<name> sent the following message"),
// the other person named by the header's profile link, their groups theirs
// and every other group the user's. Pure.

#include "APPKit/Reply/ReplyContext.h"
#include "Sources/Reply/ReplySurfaceSnapshot.h"

#include <optional>

namespace Reply::LinkedInReplyAdapter {

std::optional<ReplyContext> observe(const ReplySurfaceSnapshot &snapshot);
// The observed context when it may get a reply (no draft, the newest group
// from the other person).
std::optional<ReplyContext> parse(const ReplySurfaceSnapshot &snapshot);
// "linkedin-safari-v1" for Safari, "linkedin-chrome-v1" for every other browser.
QString adapterID(const QString &applicationID);

// The sender line of a thread item.
struct Metadata {
    QString sender; // the name as written
    QString label;  // the whole normalised line
    bool operator==(const Metadata &) const = default;
};
std::optional<Metadata> metadata(const ReplyAXNode &item);

} // namespace Reply::LinkedInReplyAdapter
