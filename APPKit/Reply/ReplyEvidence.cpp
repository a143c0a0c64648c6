#include "APPKit/Reply/ReplyEvidence.h"

namespace Reply {

QString rawValue(ReplyEvidenceState state)
{
    switch (state) {
    case ReplyEvidenceState::current: return QStringLiteral("current");
    case ReplyEvidenceState::open: return QStringLiteral("open");
    case ReplyEvidenceState::completed: return QStringLiteral("completed");
    case ReplyEvidenceState::superseded: return QStringLiteral("superseded");
    case ReplyEvidenceState::uncertain: break;
    }
    return QStringLiteral("uncertain");
}

template <>
std::optional<ReplyEvidenceState> fromRawValue<ReplyEvidenceState>(const QString &raw)
{
    for (ReplyEvidenceState state : {ReplyEvidenceState::current, ReplyEvidenceState::open,
                                     ReplyEvidenceState::completed, ReplyEvidenceState::superseded,
                                     ReplyEvidenceState::uncertain})
        if (rawValue(state) == raw)
            return state;
    return std::nullopt;
}

bool ReplyEvidence::isEligible(const ReplyOwner &owner) const
{
    using Support::Text::canonicallyEqual;
    return canonicallyEqual(sourceApplicationID, owner.applicationID)
        && canonicallyEqual(sourceConversationID, owner.conversationID)
        && (state == ReplyEvidenceState::current || state == ReplyEvidenceState::open);
}

QJsonObject ReplyEvidence::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("kind"), rawValue(kind));
    o.insert(QStringLiteral("summary"), summary);
    o.insert(QStringLiteral("sourceApplicationID"), sourceApplicationID);
    o.insert(QStringLiteral("sourceConversationID"), sourceConversationID);
    o.insert(QStringLiteral("sourceLabel"), sourceLabel);
    o.insert(QStringLiteral("observedAt"), Support::Json::formatDate(observedAt));
    o.insert(QStringLiteral("state"), rawValue(state));
    return o;
}

ReplyEvidence ReplyEvidence::fromJson(const QJsonValue &value)
{
    using namespace Support::Json;
    const QJsonObject o = asObject(value);
    ReplyEvidence evidence;
    evidence.id = requireString(o, QStringLiteral("id"));
    evidence.kind = requireRawValue<ReplyFactKind>(o, QStringLiteral("kind"));
    evidence.summary = requireString(o, QStringLiteral("summary"));
    evidence.sourceApplicationID = requireString(o, QStringLiteral("sourceApplicationID"));
    evidence.sourceConversationID = requireString(o, QStringLiteral("sourceConversationID"));
    evidence.sourceLabel = requireString(o, QStringLiteral("sourceLabel"));
    evidence.observedAt = requireDate(o, QStringLiteral("observedAt"));
    evidence.state = requireRawValue<ReplyEvidenceState>(o, QStringLiteral("state"));
    return evidence;
}

bool operator==(const ReplyEvidence &a, const ReplyEvidence &b)
{
    using Support::Text::canonicallyEqual;
    return canonicallyEqual(a.id, b.id) && a.kind == b.kind && canonicallyEqual(a.summary, b.summary)
        && canonicallyEqual(a.sourceApplicationID, b.sourceApplicationID)
        && canonicallyEqual(a.sourceConversationID, b.sourceConversationID)
        && canonicallyEqual(a.sourceLabel, b.sourceLabel) && a.observedAt == b.observedAt && a.state == b.state;
}

} // namespace Reply
