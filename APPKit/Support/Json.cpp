#include "Json.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <cmath>

namespace Support::Json {

QDateTime wholeSeconds(const QDateTime &instant)
{
    return QDateTime::fromSecsSinceEpoch(instant.toSecsSinceEpoch(), Qt::UTC);
}

QString formatDate(const QDateTime &instant)
{
    // toSecsSinceEpoch truncates toward zero; floor keeps pre-1970 instants right.
    const qint64 ms = instant.toMSecsSinceEpoch();
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate);
}

std::optional<QDateTime> parseDate(const QString &text)
{
    if (text.size() < 10)
        return std::nullopt;
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    // A date-time without zone designator is not an instant.
    if (t.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return t.toUTC();
}

QString formatUUID(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString formatUUIDLower(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

std::optional<QUuid> parseUUID(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return std::nullopt;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                       || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return std::nullopt;
        }
    }
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

namespace {
[[noreturn]] void fail(const QString &key, const char *what)
{
    throw DecodeError(QStringLiteral("\"%1\": %2").arg(key, QLatin1String(what)).toStdString());
}

QJsonValue present(const QJsonObject &o, const QString &key)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull() || it->isUndefined())
        return QJsonValue(QJsonValue::Undefined);
    return *it;
}
} // namespace

std::optional<QString> optionalString(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = present(o, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        fail(key, "expected a string");
    return v.toString();
}

QString requireString(const QJsonObject &o, const QString &key)
{
    auto v = optionalString(o, key);
    if (!v)
        fail(key, "missing");
    return *v;
}

std::optional<double> optionalNumber(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = present(o, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isDouble())
        fail(key, "expected a number");
    return v.toDouble();
}

double requireNumber(const QJsonObject &o, const QString &key)
{
    auto v = optionalNumber(o, key);
    if (!v)
        fail(key, "missing");
    return *v;
}

std::optional<qint64> optionalInteger(const QJsonObject &o, const QString &key)
{
    auto v = optionalNumber(o, key);
    if (!v)
        return std::nullopt;
    double ip;
    if (!std::isfinite(*v) || std::modf(*v, &ip) != 0.0 || std::fabs(*v) > 9007199254740992.0)
        fail(key, "expected an integer");
    return qint64(*v);
}

qint64 requireInteger(const QJsonObject &o, const QString &key)
{
    auto v = optionalInteger(o, key);
    if (!v)
        fail(key, "missing");
    return *v;
}

std::optional<bool> optionalBool(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = present(o, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isBool())
        fail(key, "expected a boolean");
    return v.toBool();
}

bool requireBool(const QJsonObject &o, const QString &key)
{
    auto v = optionalBool(o, key);
    if (!v)
        fail(key, "missing");
    return *v;
}

std::optional<QDateTime> optionalDate(const QJsonObject &o, const QString &key)
{
    auto s = optionalString(o, key);
    if (!s)
        return std::nullopt;
    auto d = parseDate(*s);
    if (!d)
        fail(key, "expected an ISO 8601 date");
    return d;
}

QDateTime requireDate(const QJsonObject &o, const QString &key)
{
    auto v = optionalDate(o, key);
    if (!v)
        fail(key, "missing");
    return *v;
}

std::optional<QUuid> optionalUUID(const QJsonObject &o, const QString &key)
{
    auto s = optionalString(o, key);
    if (!s)
        return std::nullopt;
    auto id = parseUUID(*s);
    if (!id)
        fail(key, "expected a UUID");
    return id;
}

QUuid requireUUID(const QJsonObject &o, const QString &key)
{
    auto v = optionalUUID(o, key);
    if (!v)
        fail(key, "missing");
    return *v;
}

std::optional<QJsonObject> optionalObject(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = present(o, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isObject())
        fail(key, "expected an object");
    return v.toObject();
}

QJsonObject requireObject(const QJsonObject &o, const QString &key)
{
    auto v = optionalObject(o, key);
    if (!v)
        fail(key, "missing");
    return *v;
}

std::optional<QJsonArray> optionalArray(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = present(o, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isArray())
        fail(key, "expected an array");
    return v.toArray();
}

QJsonArray requireArray(const QJsonObject &o, const QString &key)
{
    auto v = optionalArray(o, key);
    if (!v)
        fail(key, "missing");
    return *v;
}

QJsonObject asObject(const QJsonValue &v)
{
    if (!v.isObject())
        throw DecodeError("expected an object");
    return v.toObject();
}

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonArray &a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

} // namespace Support::Json
