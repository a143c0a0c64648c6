#pragma once
// One place replies can be suggested (Messages, or Gmail or LinkedIn pages in
// one browser) as a plain value: the applications it applies to, the remote
// gate and user switch that turn it on, how its window is captured, which
// adapter reads the capture, how its composer is re-found for insertion and
// how a sent reply is recognised. The observer holds an ordered list of them.

#include "APPKit/Reply/ReplyContext.h"
#include "Sources/Reply/ReplyAXCapture.h"
#include "Sources/Reply/ReplyFeatureGate.h"
#include "Sources/Reply/ReplyInsertionLease.h"
#include "Sources/Reply/ReplySurfaceSnapshot.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace Reply {

struct ReplySurfaceDefinition {
    using Capture = std::function<QCoro::Task<std::optional<ReplySurfaceSnapshot>>(qint32 processID, QString appName)>;
    using Adapter = std::function<std::optional<ReplyContext>(const ReplySurfaceSnapshot &)>;
    using Lease = std::function<std::optional<ReplyInsertionLease>(qint32 processID, const ReplyContext &observed,
                                                                   const ReplyOwner &stableOwner)>;
    using ConfirmedOutgoing = std::function<std::optional<QString>(const QList<ReplyTurn> &baseline,
                                                                   const QList<ReplyTurn> &observed)>;

    QString adapterID;
    ReplyFeatureGate::Gate gate = ReplyFeatureGate::Gate::replyLayer;
    QSet<QString> applicationIDs;
    // Surfaces with the same key share one capture of a window per pass.
    QString captureKey;
    std::function<bool()> isUserEnabled;
    Capture capture;
    Adapter observe;
    Adapter eligible;
    Lease insertionLease;
    ConfirmedOutgoing confirmedOutgoing;

    // `environment` reaches the accessibility layer (the shared one when unset).
    static ReplySurfaceDefinition messages(std::function<bool()> isEnabled, ReplyAXCapture::Environment environment = {});
    static ReplySurfaceDefinition gmail(const QString &applicationID, ReplyFeatureGate::Gate gate,
                                        std::function<bool()> isEnabled, ReplyAXCapture::Environment environment = {});
    static ReplySurfaceDefinition linkedIn(const QString &applicationID, ReplyFeatureGate::Gate gate,
                                           std::function<bool()> isEnabled, ReplyAXCapture::Environment environment = {});

    // The user's switches the table reads at every pass.
    struct Switches {
        std::function<bool()> messages;
        std::function<bool()> gmail;
        std::function<bool()> linkedIn;
    };
    // The five surfaces in the order they are tried: Messages (also needs
    // the capability of native Messages replies, which this system lacks:
    // pass Platform::Capabilities' answer), Gmail in Chrome and in Safari,
    // LinkedIn in Chrome and in Safari.
    static QList<ReplySurfaceDefinition> standardTable(Switches switches, std::function<bool()> nativeMessagesReplies,
                                                       ReplyAXCapture::Environment environment = {});
};

} // namespace Reply
