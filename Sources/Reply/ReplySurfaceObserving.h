#pragma once
// What the application model needs of the watcher of reply surfaces: the
// composer it watches, the lease to insert there, the sends it confirms and
// the hints the key watcher gives it. The watcher itself implements this.

#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Reply/ReplySuggestion.h"
#include "Sources/Reply/ReplyInsertionLease.h"

#include <QString>

#include <functional>
#include <optional>

namespace Reply {

class ReplySurfaceObserving {
public:
    virtual ~ReplySurfaceObserving() = default;

    // The context of the composer being watched, or none.
    virtual std::optional<ReplyContext> currentContext() const = 0;
    // The lease of the composer last captured, or none.
    virtual std::optional<ReplyInsertionLease> insertionLease() const = 0;

    // Begins watching; again does nothing.
    virtual void start() = 0;
    // Looks at the frontmost application again shortly after a click.
    virtual void refreshAfterInteraction() = 0;
    // The user typed in the composer: a reply being prepared is dropped.
    virtual void userStartedTyping() = 0;
    // Remembers an inserted suggestion until its send is seen.
    virtual void trackInserted(const ReplySuggestion &suggestion, const ReplyContext &context) = 0;
    // Forgets every conversation identity, pending send and suppression, and
    // ends what was prepared (the privacy settings' reset).
    virtual void forgetIdentities() {}

    // Once per inserted reply seen among the sent messages: the suggestion,
    // its context and the text that was sent.
    std::function<void(const ReplySuggestion &, const ReplyContext &, const QString &sentText)> onConfirmedSend;
    // The process that owns the prepared reply, or none.
    std::function<void(std::optional<qint64> processID)> onTargetProcessChange;
};

} // namespace Reply
