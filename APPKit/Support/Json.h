#pragma once
// JSON conventions of every file and exchange: ISO 8601 UTC dates with whole
// seconds, upper-case hyphenated UUIDs, absent optionals left out.
//
// The require*/optional* readers throw DecodeError; decoders catch it at the
// record boundary and turn it into their own failure value. No exception
// leaves a decoder.

#include "APPKit/Support/JsonTree.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>
#include <stdexcept>

namespace Support::Json {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "2025-03-14T08:00:00Z": UTC, fraction dropped.
QString formatDate(const QDateTime &instant);
// Lenient: fractional seconds and offsets accepted; nullopt when unreadable.
std::optional<QDateTime> parseDate(const QString &text);
// The instant cut to whole seconds, as a written date reads back.
QDateTime wholeSeconds(const QDateTime &instant);

// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
QString formatUUID(const QUuid &id);
// "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", for file names and links.
QString formatUUIDLower(const QUuid &id);
// 36-character hyphenated text in either case; nothing else.
std::optional<QUuid> parseUUID(const QString &text);

// Readers: a missing key or null gives nullopt for optional*; a wrong type
// throws. require* also throws when the key is missing or null.
QString requireString(const QJsonObject &o, const QString &key);
std::optional<QString> optionalString(const QJsonObject &o, const QString &key);
double requireNumber(const QJsonObject &o, const QString &key);
std::optional<double> optionalNumber(const QJsonObject &o, const QString &key);
qint64 requireInteger(const QJsonObject &o, const QString &key); // a number with no fraction
std::optional<qint64> optionalInteger(const QJsonObject &o, const QString &key);
bool requireBool(const QJsonObject &o, const QString &key);
std::optional<bool> optionalBool(const QJsonObject &o, const QString &key);
QDateTime requireDate(const QJsonObject &o, const QString &key);
std::optional<QDateTime> optionalDate(const QJsonObject &o, const QString &key);
QUuid requireUUID(const QJsonObject &o, const QString &key);
std::optional<QUuid> optionalUUID(const QJsonObject &o, const QString &key);
QJsonObject requireObject(const QJsonObject &o, const QString &key);
std::optional<QJsonObject> optionalObject(const QJsonObject &o, const QString &key);
QJsonArray requireArray(const QJsonObject &o, const QString &key);
std::optional<QJsonArray> optionalArray(const QJsonObject &o, const QString &key);
QJsonObject asObject(const QJsonValue &v); // throws unless an object

// The same readers over a tree parsed straight from the text (JsonTree.h).
QString requireString(const TreeObject &o, const QString &key);
std::optional<QString> optionalString(const TreeObject &o, const QString &key);
double requireNumber(const TreeObject &o, const QString &key);
std::optional<double> optionalNumber(const TreeObject &o, const QString &key);
qint64 requireInteger(const TreeObject &o, const QString &key);
std::optional<qint64> optionalInteger(const TreeObject &o, const QString &key);
bool requireBool(const TreeObject &o, const QString &key);
std::optional<bool> optionalBool(const TreeObject &o, const QString &key);
QDateTime requireDate(const TreeObject &o, const QString &key);
std::optional<QDateTime> optionalDate(const TreeObject &o, const QString &key);
QUuid requireUUID(const TreeObject &o, const QString &key);
std::optional<QUuid> optionalUUID(const TreeObject &o, const QString &key);
TreeObject requireObject(const TreeObject &o, const QString &key);
std::optional<TreeObject> optionalObject(const TreeObject &o, const QString &key);
TreeArray requireArray(const TreeObject &o, const QString &key);
std::optional<TreeArray> optionalArray(const TreeObject &o, const QString &key);
TreeObject asObject(const TreeValue &v);

// Writers: absent optionals are left out.
inline void put(QJsonObject &o, const QString &key, const std::optional<QString> &v) {
    if (v) o.insert(key, *v);
}
inline void put(QJsonObject &o, const QString &key, const std::optional<double> &v) {
    if (v) o.insert(key, *v);
}
inline void put(QJsonObject &o, const QString &key, const std::optional<bool> &v) {
    if (v) o.insert(key, *v);
}
inline void putDate(QJsonObject &o, const QString &key, const std::optional<QDateTime> &v) {
    if (v) o.insert(key, formatDate(*v));
}
inline void putUUID(QJsonObject &o, const QString &key, const std::optional<QUuid> &v) {
    if (v) o.insert(key, formatUUID(*v));
}

// Compact text with sorted keys (QJsonObject keeps keys sorted).
QByteArray compact(const QJsonObject &o);
QByteArray compact(const QJsonArray &a);

// Pieces of compact JSON text appended to `out`, byte for byte what the
// compact writer of QJsonDocument gives for the same values, for writers
// that put out their objects' keys directly (in sorted order).
namespace Compact {
// A quoted string.
void string(QByteArray &out, const QString &text);
// A quoted ASCII text that needs no escaping (dates, UUIDs, tags).
void plain(QByteArray &out, const QString &ascii);
// Any value, through QJsonDocument.
void value(QByteArray &out, const QJsonValue &value);
} // namespace Compact

} // namespace Support::Json
