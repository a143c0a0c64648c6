#pragma once
// A sourced statement that may ground a reply, and its standing.

#include "APPKit/Reply/ReplyCoding.h"
#include "APPKit/Reply/ReplyFact.h"
#include "APPKit/Reply/ReplyOwner.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace Reply {

enum class ReplyEvidenceState { current, open, completed, superseded, uncertain };

QString rawValue(ReplyEvidenceState state);
template <>
std::optional<ReplyEvidenceState> fromRawValue<ReplyEvidenceState>(const QString &raw);

struct ReplyEvidence {
    QString id; // the generator names the evidence it used by this id
    ReplyFactKind kind = ReplyFactKind::commitment;
    QString summary;
    QString sourceApplicationID;
    QString sourceConversationID;
    QString sourceLabel;
    QDateTime observedAt;
    ReplyEvidenceState state = ReplyEvidenceState::uncertain;

    // Same application and conversation as the owner, and `current` or
    // `open`. The owner's window and composer play no part.
    bool isEligible(const ReplyOwner &owner) const;

    QJsonObject toJson() const;
    static ReplyEvidence fromJson(const QJsonValue &value); // throws DecodeError naming the key

    friend bool operator==(const ReplyEvidence &a, const ReplyEvidence &b);
};

} // namespace Reply
