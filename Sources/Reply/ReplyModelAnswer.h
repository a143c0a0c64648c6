#pragma once
// The structured answer a reply model gives, from the backend or the
// on-device model: whether to suggest, the reply, why not, and the evidence
// and fact ids it rests on. Every key is required.

#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace Reply {

struct ReplyModelAnswer {
    bool shouldSuggest = false;
    QString reply;
    QString abstentionCode;
    QStringList usedEvidenceIDs;
    QStringList usedFactIDs;

    // Throws Support::Json::DecodeError naming a missing or mistyped key.
    static ReplyModelAnswer fromJson(const QJsonValue &value);
};

} // namespace Reply
