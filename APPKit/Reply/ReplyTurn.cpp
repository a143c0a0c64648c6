#include "APPKit/Reply/ReplyTurn.h"

namespace Reply {

QString rawValue(ReplySpeaker speaker)
{
    switch (speaker) {
    case ReplySpeaker::user: return QStringLiteral("user");
    case ReplySpeaker::counterpart: return QStringLiteral("counterpart");
    case ReplySpeaker::unknown: break;
    }
    return QStringLiteral("unknown");
}

template <>
std::optional<ReplySpeaker> fromRawValue<ReplySpeaker>(const QString &raw)
{
    for (ReplySpeaker s : {ReplySpeaker::user, ReplySpeaker::counterpart, ReplySpeaker::unknown})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QJsonObject ReplyTurn::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), Support::Json::formatUUID(id));
    o.insert(QStringLiteral("speaker"), rawValue(speaker));
    o.insert(QStringLiteral("text"), text);
    return o;
}

ReplyTurn ReplyTurn::fromJson(const QJsonValue &value)
{
    using namespace Support::Json;
    const QJsonObject o = asObject(value);
    ReplyTurn turn;
    turn.id = requireUUID(o, QStringLiteral("id"));
    turn.speaker = requireRawValue<ReplySpeaker>(o, QStringLiteral("speaker"));
    turn.text = requireString(o, QStringLiteral("text"));
    return turn;
}

bool operator==(const ReplyTurn &a, const ReplyTurn &b)
{
    return a.id == b.id && a.speaker == b.speaker && Support::Text::canonicallyEqual(a.text, b.text);
}

} // namespace Reply
