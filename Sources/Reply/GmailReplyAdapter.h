#pragma once
// A Gmail conversation page's projected tree as a reply context: the thread's
// messages with their speakers (told from each message's recipients line),
// the subject, the composer's draft and the composer's opaque identity. Pure.

#include "APPKit/Reply/ReplyContext.h"
#include "Sources/Reply/ReplySurfaceSnapshot.h"

#include <optional>

namespace Reply::GmailReplyAdapter {

std::optional<ReplyContext> observe(const ReplySurfaceSnapshot &snapshot);
// The observed context when it may get a reply (no draft, the newest message
// from the other person).
std::optional<ReplyContext> parse(const ReplySurfaceSnapshot &snapshot);
// "gmail-safari-v1" for Safari, "gmail-chrome-v1" for every other browser.
QString adapterID(const QString &applicationID);

// Who wrote a thread item, from its recipients line: a message "to me" is the
// other person's, one "to" someone else the user's; nullopt without a line.
std::optional<ReplySpeaker> messageOwnership(const ReplyAXNode &item);
// The key of the conversation within a page address.
QString canonicalConversationKey(const QUrl &page);

} // namespace Reply::GmailReplyAdapter
