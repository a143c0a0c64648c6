#include "APPKit/Handoff/Handoff.h"

#include "APPKit/Support/Files.h"
#include "APPKit/Support/Json.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrlQuery>

#include <cmath>

namespace Handoff {

namespace {

const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

double secondsSinceReference(const QDateTime &date)
{
    return double(referenceDate.msecsTo(date)) / 1000.0;
}

std::optional<QDateTime> dateFromSeconds(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    const double ms = std::round(value.toDouble() * 1000.0);
    if (std::fabs(ms) > 1e15) // far beyond any date a clock gives
        return std::nullopt;
    return referenceDate.addMSecs(qint64(ms));
}

std::optional<QJsonObject> readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> string(const QJsonObject &o, const char *key)
{
    const QJsonValue value = o.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<QUuid> uuid(const QJsonObject &o, const char *key)
{
    const auto text = string(o, key);
    return text ? Support::Json::parseUUID(*text) : std::nullopt;
}

std::optional<Request> decodeRequest(const QJsonObject &o)
{
    const auto id = uuid(o, "id");
    const auto before = string(o, "contextBefore");
    const auto after = string(o, "contextAfter");
    const auto createdAt = dateFromSeconds(o.value(QLatin1String("createdAt")));
    if (!id || !before || !after || !createdAt)
        return std::nullopt;
    return Request{*id, *before, *after, *createdAt};
}

std::optional<Result> decodeResult(const QJsonObject &o)
{
    const auto id = uuid(o, "requestID");
    const auto text = string(o, "text");
    const auto createdAt = dateFromSeconds(o.value(QLatin1String("createdAt")));
    if (!id || !text || !createdAt)
        return std::nullopt;
    return Result{*id, *text, *createdAt};
}

std::optional<QString> writeObject(const QString &path, const QJsonObject &object)
{
    QString reason;
    if (!Support::Files::writeAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact), &reason))
        return reason.isEmpty() ? QStringLiteral("write failed") : reason;
    return std::nullopt;
}

bool isSafeComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

QUrl dictateURL(const QUuid &requestID)
{
    return QUrl(dictateURLScheme + QStringLiteral("://dictate?id=") + Support::Json::formatUUID(requestID));
}

std::optional<Store> Store::forGroup(const QString &groupID)
{
    if (!isSafeComponent(groupID))
        return std::nullopt;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return std::nullopt;
    return Store(data + QLatin1Char('/') + groupID + QStringLiteral("/handoff"));
}

Store::Store(const QString &directory) : m_directory(directory)
{
    QDir().mkpath(m_directory);
}

QString Store::requestPath() const { return m_directory + QStringLiteral("/request.json"); }
QString Store::resultPath() const { return m_directory + QStringLiteral("/result.json"); }

std::optional<QString> Store::write(const Request &request) const
{
    const QJsonObject object{
        {QStringLiteral("id"), Support::Json::formatUUID(request.id)},
        {QStringLiteral("contextBefore"), request.contextBefore},
        {QStringLiteral("contextAfter"), request.contextAfter},
        {QStringLiteral("createdAt"), secondsSinceReference(request.createdAt)},
    };
    if (auto error = writeObject(requestPath(), object))
        return error;
    QFile::remove(resultPath()); // a new request never finds an older result
    return std::nullopt;
}

std::optional<QString> Store::write(const Result &result) const
{
    const QJsonObject object{
        {QStringLiteral("requestID"), Support::Json::formatUUID(result.requestID)},
        {QStringLiteral("text"), result.text},
        {QStringLiteral("createdAt"), secondsSinceReference(result.createdAt)},
    };
    return writeObject(resultPath(), object);
}

std::optional<Request> Store::readRequest() const
{
    const auto object = readObject(requestPath());
    return object ? decodeRequest(*object) : std::nullopt;
}

std::optional<Result> Store::consumeResult(const QUuid &requestID, const QDateTime &now) const
{
    const auto object = readObject(resultPath());
    if (!object)
        return std::nullopt;
    const auto result = decodeResult(*object);
    if (!result)
        return std::nullopt;
    QFile::remove(resultPath());
    const double age = double(result->createdAt.msecsTo(now)) / 1000.0;
    if (result->requestID != requestID || age >= resultTTL)
        return std::nullopt;
    return result;
}

void Store::clear() const
{
    QFile::remove(requestPath());
    QFile::remove(resultPath());
}

} // namespace Handoff
