#include "APPKit/Reply/ReplyOwner.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/Text.h"

namespace Reply {

QJsonObject ReplyOwner::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("applicationID"), applicationID);
    o.insert(QStringLiteral("windowID"), windowID);
    o.insert(QStringLiteral("conversationID"), conversationID);
    o.insert(QStringLiteral("composerID"), composerID);
    return o;
}

ReplyOwner ReplyOwner::fromJson(const QJsonValue &value)
{
    using namespace Support::Json;
    const QJsonObject o = asObject(value);
    ReplyOwner owner;
    owner.applicationID = requireString(o, QStringLiteral("applicationID"));
    owner.windowID = requireString(o, QStringLiteral("windowID"));
    owner.conversationID = requireString(o, QStringLiteral("conversationID"));
    owner.composerID = requireString(o, QStringLiteral("composerID"));
    return owner;
}

bool operator==(const ReplyOwner &a, const ReplyOwner &b)
{
    using Support::Text::canonicallyEqual;
    return canonicallyEqual(a.applicationID, b.applicationID) && canonicallyEqual(a.windowID, b.windowID)
        && canonicallyEqual(a.conversationID, b.conversationID) && canonicallyEqual(a.composerID, b.composerID);
}

size_t ReplyOwner::hash(size_t seed) const
{
    using Support::Text::canonicalHash;
    return qHashMulti(seed, canonicalHash(applicationID), canonicalHash(windowID), canonicalHash(conversationID),
                      canonicalHash(composerID));
}

} // namespace Reply
