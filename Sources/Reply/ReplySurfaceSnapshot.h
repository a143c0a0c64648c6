#pragma once
// One capture of one composer window: the projected tree with the
// application, process, window and page it came from and when.

#include "Sources/Reply/ReplyAXNode.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace Reply {

struct ReplySurfaceSnapshot {
    QString applicationID; // bundle identifier of the captured application
    QString appName;
    qint32 processID = 0;
    QString windowToken; // names the captured window
    std::optional<QString> documentURL; // normalised page address of a browser capture
    ReplyAXNode root;
    QDateTime capturedAt;

    bool operator==(const ReplySurfaceSnapshot &) const = default;
};

} // namespace Reply
