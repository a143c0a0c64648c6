#pragma once
// Sealing and opening of board rows under the board key, and the two text
// forms of time that board sync uses.
//
// A sealed text is the standard base64 (with padding, one line) of the box
//     nonce (12 bytes) | AES-256-GCM ciphertext (n bytes) | tag (16 bytes)
// with a fresh random nonce per seal and no associated data. The plaintext is
// the compact JSON of the value, dates as whole-second UTC text with "Z" (the
// project's JSON conventions).
//
// Nothing here throws, logs or keeps state; every function is safe on any
// thread.

#include "APPKit/Auth/BoardKey.h"
#include "APPKit/Support/JsonDecode.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace BoardCrypto {

inline constexpr int nonceSize = 12;
inline constexpr int tagSize = 16;
inline constexpr int minimumBoxSize = nonceSize + tagSize;

enum class OpenStatus {
    opened,               // authentic and decoded as the requested type
    incompatiblePayload,  // authentic, but not the requested type
    unreadableCiphertext, // not base64, too short, or not authentic under the key
};

template <typename T>
struct OpenResult {
    OpenStatus status = OpenStatus::unreadableCiphertext;
    std::optional<T> value; // set exactly when opened
};

// The sealed text of the bytes; nothing when the generator or the cipher fails.
std::optional<QString> sealBytes(const QByteArray &plaintext, const BoardKey &key);
// The plaintext of an authentic sealed text; nothing when it is unreadable.
std::optional<QByteArray> openBytes(const QString &sealedText, const BoardKey &key);

// The JSON text inside a box: compact UTF-8 of any JSON value.
QByteArray encodeJSON(const QJsonValue &value);
// Nothing when the bytes are not exactly one JSON value.
std::optional<QJsonValue> decodeJSON(const QByteArray &bytes);

// T provides `toJson()` giving a JSON value.
template <typename T>
std::optional<QString> seal(const T &value, const BoardKey &key)
{
    return sealBytes(encodeJSON(QJsonValue(value.toJson())), key);
}

// `decode` maps a JSON value to std::optional<T>.
template <typename T, typename Decode>
OpenResult<T> inspectWith(const QString &sealedText, const BoardKey &key, Decode decode)
{
    const auto plaintext = openBytes(sealedText, key);
    if (!plaintext)
        return {OpenStatus::unreadableCiphertext, std::nullopt};
    const auto json = decodeJSON(*plaintext);
    if (!json)
        return {OpenStatus::incompatiblePayload, std::nullopt};
    std::optional<T> value = decode(*json);
    if (!value)
        return {OpenStatus::incompatiblePayload, std::nullopt};
    return {OpenStatus::opened, std::move(value)};
}

// T provides `static T fromJson(const QJsonValue &)` that throws DecodeError.
template <typename T>
OpenResult<T> inspect(const QString &sealedText, const BoardKey &key)
{
    return inspectWith<T>(sealedText, key, [](const QJsonValue &v) { return Support::Json::tryDecode<T>(v); });
}

template <typename T>
std::optional<T> open(const QString &sealedText, const BoardKey &key)
{
    return inspect<T>(sealedText, key).value;
}

// The clear-text timestamps beside the boxes and the stored pull cursor:
// RFC 3339 in UTC with milliseconds, "2026-03-05T14:07:09.250Z". Reading also
// takes other fractions, no fraction, and zone offsets.
QString formatTimestamp(const QDateTime &instant);
std::optional<QDateTime> parseTimestamp(const QString &text);

namespace detail {
// The box for a given nonce (12 bytes); sealBytes draws the nonce itself.
std::optional<QByteArray> sealBox(const QByteArray &plaintext, const BoardKey &key, const QByteArray &nonce);
} // namespace detail

} // namespace BoardCrypto
