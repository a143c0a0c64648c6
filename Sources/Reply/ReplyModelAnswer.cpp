#include "Sources/Reply/ReplyModelAnswer.h"

#include "APPKit/Support/Json.h"

namespace Reply {

namespace {

QStringList texts(const QJsonObject &o, const QString &key)
{
    QStringList out;
    for (const QJsonValue &value : Support::Json::requireArray(o, key)) {
        if (!value.isString())
            throw Support::Json::DecodeError(QStringLiteral("\"%1\": expected texts").arg(key).toStdString());
        out.append(value.toString());
    }
    return out;
}

} // namespace

ReplyModelAnswer ReplyModelAnswer::fromJson(const QJsonValue &value)
{
    using namespace Support::Json;
    const QJsonObject o = asObject(value);
    return {requireBool(o, QStringLiteral("shouldSuggest")), requireString(o, QStringLiteral("reply")),
            requireString(o, QStringLiteral("abstentionCode")), texts(o, QStringLiteral("usedEvidenceIDs")),
            texts(o, QStringLiteral("usedFactIDs"))};
}

} // namespace Reply
