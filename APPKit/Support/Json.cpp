#include "Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <cmath>

namespace Support::Json {

QDateTime wholeSeconds(const QDateTime &instant)
{
    return QDateTime::fromSecsSinceEpoch(instant.toSecsSinceEpoch(), Qt::UTC);
}

namespace {

// The proleptic Gregorian date of a day counted from 1970-01-01.
void civilFromDays(qint64 days, qint64 &year, int &month, int &day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shifted = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

void putDigits(char *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}

// The digits of text[from, from + count) as a number, or -1.
int readDigits(const QString &text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QString formatDate(const QDateTime &instant)
{
    // toSecsSinceEpoch truncates toward zero; floor keeps pre-1970 instants right.
    const qint64 ms = instant.toMSecsSinceEpoch();
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    // Written by hand in the form Qt's ISO writer gives for years 1 to 9999;
    // anything else goes through Qt.
    if (instant.isValid()) {
        const qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
        const int secondOfDay = int(secs - days * 86400);
        qint64 year = 0;
        int month = 0, day = 0;
        civilFromDays(days, year, month, day);
        if (year >= 1 && year <= 9999) {
            char text[20] = {0, 0, 0, 0, '-', 0, 0, '-', 0, 0, 'T', 0, 0, ':', 0, 0, ':', 0, 0, 'Z'};
            putDigits(text, int(year), 4);
            putDigits(text + 5, month, 2);
            putDigits(text + 8, day, 2);
            putDigits(text + 11, secondOfDay / 3600, 2);
            putDigits(text + 14, secondOfDay / 60 % 60, 2);
            putDigits(text + 17, secondOfDay % 60, 2);
            return QString::fromLatin1(text, 20);
        }
    }
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate);
}

std::optional<QDateTime> parseDate(const QString &text)
{
    if (text.size() < 10)
        return std::nullopt;
    // The form every writer here uses, "2026-12-12T09:30:00Z", read directly;
    // every other form goes through Qt's reader.
    if (text.size() == 20 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u'T' && text.at(13) == u':'
        && text.at(16) == u':' && text.at(19) == u'Z') {
        const int year = readDigits(text, 0, 4), month = readDigits(text, 5, 2), day = readDigits(text, 8, 2);
        const int hour = readDigits(text, 11, 2), minute = readDigits(text, 14, 2), second = readDigits(text, 17, 2);
        if (year >= 1 && QDate::isValid(year, month, day) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60
            && second >= 0 && second < 60)
            return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
    }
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
    // The upper-case form of QUuid's text, written directly.
    static constexpr char hex[] = "0123456789ABCDEF";
    char text[36];
    int at = 0;
    const auto put = [&](quint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i)
            text[at++] = hex[(value >> (4 * i)) & 0xF];
    };
    put(id.data1, 8);
    text[at++] = '-';
    put(id.data2, 4);
    text[at++] = '-';
    put(id.data3, 4);
    text[at++] = '-';
    put((quint64(id.data4[0]) << 8) | id.data4[1], 4);
    text[at++] = '-';
    for (int i = 2; i < 8; ++i)
        put(id.data4[i], 2);
    return QString::fromLatin1(text, 36);
}

QString formatUUIDLower(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

std::optional<QUuid> parseUUID(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    // The 32 hex digits in order, read directly (QUuid::fromString's value).
    quint8 bytes[16] = {};
    int digit = 0;
    for (int i = 0; i < 36; ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
            continue;
        }
        int value = 0;
        if (c >= u'0' && c <= u'9')
            value = c - u'0';
        else if (c >= u'a' && c <= u'f')
            value = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            value = c - u'A' + 10;
        else
            return std::nullopt;
        bytes[digit / 2] = quint8(bytes[digit / 2] << 4 | value);
        ++digit;
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), 16));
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

TreeValue present(const TreeObject &o, const QString &key)
{
    const TreeValue v = o.value(key);
    return v.isNull() ? TreeValue() : v;
}

// The readers below, once for QJsonObject and once for TreeObject.
template <typename Object>
auto readString(const Object &o, const QString &key) -> std::optional<QString>
{
    const auto v = present(o, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        fail(key, "expected a string");
    return v.toString();
}

template <typename Object>
std::optional<double> readNumber(const Object &o, const QString &key)
{
    const auto v = present(o, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isDouble())
        fail(key, "expected a number");
    return v.toDouble();
}

template <typename Object>
std::optional<qint64> readInteger(const Object &o, const QString &key)
{
    auto v = readNumber(o, key);
    if (!v)
        return std::nullopt;
    double ip;
    if (!std::isfinite(*v) || std::modf(*v, &ip) != 0.0 || std::fabs(*v) > 9007199254740992.0)
        fail(key, "expected an integer");
    return qint64(*v);
}

template <typename Object>
std::optional<bool> readBool(const Object &o, const QString &key)
{
    const auto v = present(o, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isBool())
        fail(key, "expected a boolean");
    return v.toBool();
}

template <typename Object>
std::optional<QDateTime> readDate(const Object &o, const QString &key)
{
    auto s = readString(o, key);
    if (!s)
        return std::nullopt;
    auto d = parseDate(*s);
    if (!d)
        fail(key, "expected an ISO 8601 date");
    return d;
}

template <typename Object>
std::optional<QUuid> readUUID(const Object &o, const QString &key)
{
    auto s = readString(o, key);
    if (!s)
        return std::nullopt;
    auto id = parseUUID(*s);
    if (!id)
        fail(key, "expected a UUID");
    return id;
}

template <typename Object>
std::optional<Object> readObject(const Object &o, const QString &key)
{
    const auto v = present(o, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isObject())
        fail(key, "expected an object");
    return v.toObject();
}

template <typename Object>
auto readArray(const Object &o, const QString &key) -> std::optional<decltype(present(o, key).toArray())>
{
    const auto v = present(o, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isArray())
        fail(key, "expected an array");
    return v.toArray();
}

template <typename T>
T required(std::optional<T> &&v, const QString &key)
{
    if (!v)
        fail(key, "missing");
    return std::move(*v);
}
} // namespace

#define CRAYONED_JSON_READERS(Object, Array)                                                                        \
    std::optional<QString> optionalString(const Object &o, const QString &key) { return readString(o, key); }      \
    QString requireString(const Object &o, const QString &key) { return required(readString(o, key), key); }       \
    std::optional<double> optionalNumber(const Object &o, const QString &key) { return readNumber(o, key); }       \
    double requireNumber(const Object &o, const QString &key) { return required(readNumber(o, key), key); }        \
    std::optional<qint64> optionalInteger(const Object &o, const QString &key) { return readInteger(o, key); }     \
    qint64 requireInteger(const Object &o, const QString &key) { return required(readInteger(o, key), key); }      \
    std::optional<bool> optionalBool(const Object &o, const QString &key) { return readBool(o, key); }             \
    bool requireBool(const Object &o, const QString &key) { return required(readBool(o, key), key); }              \
    std::optional<QDateTime> optionalDate(const Object &o, const QString &key) { return readDate(o, key); }        \
    QDateTime requireDate(const Object &o, const QString &key) { return required(readDate(o, key), key); }         \
    std::optional<QUuid> optionalUUID(const Object &o, const QString &key) { return readUUID(o, key); }            \
    QUuid requireUUID(const Object &o, const QString &key) { return required(readUUID(o, key), key); }             \
    std::optional<Object> optionalObject(const Object &o, const QString &key) { return readObject(o, key); }       \
    Object requireObject(const Object &o, const QString &key) { return required(readObject(o, key), key); }        \
    std::optional<Array> optionalArray(const Object &o, const QString &key) { return readArray(o, key); }          \
    Array requireArray(const Object &o, const QString &key) { return required(readArray(o, key), key); }

CRAYONED_JSON_READERS(QJsonObject, QJsonArray)
CRAYONED_JSON_READERS(TreeObject, TreeArray)

#undef CRAYONED_JSON_READERS

QJsonObject asObject(const QJsonValue &v)
{
    if (!v.isObject())
        throw DecodeError("expected an object");
    return v.toObject();
}

TreeObject asObject(const TreeValue &v)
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

namespace Compact {

void value(QByteArray &out, const QJsonValue &value)
{
    if (value.isObject()) {
        out += QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        return;
    }
    if (value.isArray()) {
        out += QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        return;
    }
    // QJsonDocument holds only arrays and objects: write the value as the one
    // element of an array and drop the brackets.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out.append(text.constData() + 1, text.size() - 2);
}

void string(QByteArray &out, const QString &text)
{
    // Control characters and surrogates (paired or not) are left to Qt's
    // writer; everything else is written here: '"' and '\\' escaped, the
    // rest as UTF-8.
    const char16_t *begin = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *end = begin + text.size();
    for (const char16_t *c = begin; c != end; ++c) {
        if (*c < 0x20 || (*c >= 0xD800 && *c <= 0xDFFF)) {
            value(out, QJsonValue(text));
            return;
        }
    }
    // At most three bytes a character and the quotes; cut to size after.
    const qsizetype start = out.size();
    out.resize(start + text.size() * 3 + 2);
    char *cursor = out.data() + start;
    *cursor++ = '"';
    for (const char16_t *c = begin; c != end; ++c) {
        const char16_t u = *c;
        if (u < 0x80) {
            if (u == u'"' || u == u'\\')
                *cursor++ = '\\';
            *cursor++ = char(u);
        } else if (u < 0x800) {
            *cursor++ = char(0xC0 | (u >> 6));
            *cursor++ = char(0x80 | (u & 0x3F));
        } else {
            *cursor++ = char(0xE0 | (u >> 12));
            *cursor++ = char(0x80 | ((u >> 6) & 0x3F));
            *cursor++ = char(0x80 | (u & 0x3F));
        }
    }
    *cursor++ = '"';
    out.truncate(cursor - out.constData());
}

void plain(QByteArray &out, const QString &ascii)
{
    const qsizetype start = out.size();
    out.resize(start + ascii.size() + 2);
    char *cursor = out.data() + start;
    *cursor++ = '"';
    for (const QChar c : ascii)
        *cursor++ = char(c.unicode());
    *cursor = '"';
}

} // namespace Compact

} // namespace Support::Json
