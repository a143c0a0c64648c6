#include "WireNote.h"

#include "APPKit/Support/Json.h"

#include <QJsonArray>

namespace Json = Support::Json;

namespace {

QJsonArray rowsToJson(const QList<WireNote> &rows)
{
    QJsonArray array;
    for (const WireNote &row : rows)
        array.append(row.toJson());
    return array;
}

QList<WireNote> rowsFromJson(const QJsonArray &array)
{
    QList<WireNote> rows;
    rows.reserve(array.size());
    for (const QJsonValue &value : array)
        rows.append(WireNote::fromJson(value));
    return rows;
}

} // namespace

QJsonObject WireNote::toJson() const
{
    return {{"id", id}, {"ciphertext", ciphertext}, {"updatedAt", updatedAt}, {"deleted", deleted}};
}

WireNote WireNote::fromJson(const QJsonValue &value)
{
    const QJsonObject o = Json::asObject(value);
    return {Json::requireString(o, "id"), Json::requireString(o, "ciphertext"), Json::requireString(o, "updatedAt"),
            Json::requireBool(o, "deleted")};
}

QJsonObject BoardSyncRequest::toJson() const
{
    QJsonObject o{{"groupID", groupID}, {"upserts", rowsToJson(upserts)}};
    Json::put(o, "since", since);
    return o;
}

BoardSyncRequest BoardSyncRequest::fromJson(const QJsonValue &value)
{
    const QJsonObject o = Json::asObject(value);
    return {Json::requireString(o, "groupID"), rowsFromJson(Json::requireArray(o, "upserts")), Json::optionalString(o, "since")};
}

QJsonObject BoardSyncAnswer::toJson() const
{
    return {{"notes", rowsToJson(notes)}, {"now", now}};
}

BoardSyncAnswer BoardSyncAnswer::fromJson(const QJsonValue &value)
{
    const QJsonObject o = Json::asObject(value);
    return {rowsFromJson(Json::requireArray(o, "notes")), Json::requireString(o, "now")};
}
