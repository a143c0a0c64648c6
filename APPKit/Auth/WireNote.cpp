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

template <typename Array>
QList<WireNote> rowsFromJson(const Array &array)
{
    QList<WireNote> rows;
    rows.reserve(array.size());
    for (const auto &value : array)
        rows.append(WireNote::fromJson(value));
    return rows;
}

template <typename Value>
WireNote readRow(const Value &value)
{
    const auto o = Json::asObject(value);
    return {Json::requireString(o, QStringLiteral("id")), Json::requireString(o, QStringLiteral("ciphertext")),
            Json::requireString(o, QStringLiteral("updatedAt")), Json::requireBool(o, QStringLiteral("deleted"))};
}

template <typename Value>
BoardSyncAnswer readAnswer(const Value &value)
{
    const auto o = Json::asObject(value);
    return {rowsFromJson(Json::requireArray(o, QStringLiteral("notes"))), Json::requireString(o, QStringLiteral("now"))};
}

} // namespace

QJsonObject WireNote::toJson() const
{
    return {{"id", id}, {"ciphertext", ciphertext}, {"updatedAt", updatedAt}, {"deleted", deleted}};
}

WireNote WireNote::fromJson(const QJsonValue &value)
{
    return readRow(value);
}

WireNote WireNote::fromJson(const Support::Json::TreeValue &value)
{
    return readRow(value);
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
    return readAnswer(value);
}

BoardSyncAnswer BoardSyncAnswer::fromJson(const Support::Json::TreeValue &value)
{
    return readAnswer(value);
}
