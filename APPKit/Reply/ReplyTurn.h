#pragma once
// One visible message of a conversation and who wrote it.

#include "APPKit/Reply/ReplyCoding.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace Reply {

enum class ReplySpeaker { user, counterpart, unknown };

QString rawValue(ReplySpeaker speaker); // "user", "counterpart", "unknown"
template <>
std::optional<ReplySpeaker> fromRawValue<ReplySpeaker>(const QString &raw);

struct ReplyTurn {
    QUuid id;
    ReplySpeaker speaker = ReplySpeaker::unknown;
    QString text; // as captured

    QJsonObject toJson() const;
    // Throws Support::Json::DecodeError naming the key at fault.
    static ReplyTurn fromJson(const QJsonValue &value);

    friend bool operator==(const ReplyTurn &a, const ReplyTurn &b);
};

} // namespace Reply
