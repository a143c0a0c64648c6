#pragma once
// Sealing and opening of board rows under the board key, and the two text
// forms of time that board sync uses.
//
// A sealed text is the standard base64 (with padding, one line) of the box
//     nonce (12 bytes) | AES-256-GCM ciphertext (n bytes) | tag (16 bytes)
// with a fresh random nonce per seal. The plaintext is the compact JSON of the
// value, dates as whole-second UTC text with "Z" (the project's JSON
// conventions).
//
// A box may bind associated data: bytes that travel beside it in the clear
// and that the tag covers, so the box opens only together with exactly those
// bytes. A board row binds its note id, its deletion flag and its row time
// (rowAssociatedData), so whoever stores the rows without the key can neither
// re-file a box under another id, turn it into a deletion, nor move it to
// another time.
//
// Nothing here throws, logs or keeps state; every function is safe on any
// thread.

#include "APPKit/Auth/BoardKey.h"
#include "APPKit/Support/JsonDecode.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <concepts>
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
std::optional<QString> sealBytes(const QByteArray &plaintext, const BoardKey &key,
                                 const QByteArray &associatedData = {});
// The plaintext of a sealed text that is authentic together with
// `associatedData`; nothing when it is unreadable.
std::optional<QByteArray> openBytes(const QString &sealedText, const BoardKey &key,
                                    const QByteArray &associatedData = {});

// What the box of a board row binds: its note id, its deletion flag and its
// row time (to the millisecond, as the clear timestamp carries it).
QByteArray rowAssociatedData(const QUuid &id, bool deleted, const QDateTime &modifiedAt);

// The sync group of the board that `key` seals: a lower-case UUID text taken
// from SHA-256 over a fixed label and the key, so every computer holding the
// key (through its recovery code) names the same mailbox.
QString groupID(const BoardKey &key);

// The JSON text inside a box: compact UTF-8 of any JSON value.
QByteArray encodeJSON(const QJsonValue &value);
// Nothing when the bytes are not exactly one JSON value.
std::optional<QJsonValue> decodeJSON(const QByteArray &bytes);

// T provides `toJson()` giving a JSON value, or `toCompactJson()` giving
// the same value's compact text directly.
template <typename T>
std::optional<QString> seal(const T &value, const BoardKey &key, const QByteArray &associatedData = {})
{
    if constexpr (requires { { value.toCompactJson() } -> std::convertible_to<QByteArray>; })
        return sealBytes(value.toCompactJson(), key, associatedData);
    else
        return sealBytes(encodeJSON(QJsonValue(value.toJson())), key, associatedData);
}

namespace detail {
// `decode` maps a JSON value to std::optional<T>.
template <typename T, typename Decode>
OpenResult<T> decodePlaintext(const QByteArray &plaintext, Decode decode)
{
    const auto json = decodeJSON(plaintext);
    if (!json)
        return {OpenStatus::incompatiblePayload, std::nullopt};
    std::optional<T> value = decode(*json);
    if (!value)
        return {OpenStatus::incompatiblePayload, std::nullopt};
    return {OpenStatus::opened, std::move(value)};
}

// The value read straight from the text; nothing when the text or the value
// needs QJsonDocument's reading (and the general path decides).
template <typename T>
std::optional<T> decodeTree(const QByteArray &plaintext)
{
    const std::optional<Support::Json::Tree> tree = Support::Json::Tree::parse(plaintext);
    if (!tree)
        return std::nullopt;
    try {
        return T::fromJson(tree->root());
    } catch (const Support::Json::DecodeError &) {
    } catch (const Support::Json::TreeNotHandled &) {
    }
    return std::nullopt;
}
} // namespace detail

// `decode` maps a JSON value to std::optional<T>.
template <typename T, typename Decode>
OpenResult<T> inspectWith(const QString &sealedText, const BoardKey &key, Decode decode,
                          const QByteArray &associatedData = {})
{
    const auto plaintext = openBytes(sealedText, key, associatedData);
    if (!plaintext)
        return {OpenStatus::unreadableCiphertext, std::nullopt};
    return detail::decodePlaintext<T>(*plaintext, decode);
}

// T provides `static T fromJson(const QJsonValue &)` that throws DecodeError,
// and may provide the same over a Support::Json::TreeValue for the common
// case, read straight from the text.
template <typename T>
OpenResult<T> inspect(const QString &sealedText, const BoardKey &key, const QByteArray &associatedData = {})
{
    const auto plaintext = openBytes(sealedText, key, associatedData);
    if (!plaintext)
        return {OpenStatus::unreadableCiphertext, std::nullopt};
    if constexpr (requires(const Support::Json::TreeValue &v) { T::fromJson(v); }) {
        if (std::optional<T> value = detail::decodeTree<T>(*plaintext))
            return {OpenStatus::opened, std::move(value)};
    }
    return detail::decodePlaintext<T>(
        *plaintext, [](const QJsonValue &v) { return Support::Json::tryDecode<T>(v); });
}

template <typename T>
std::optional<T> open(const QString &sealedText, const BoardKey &key, const QByteArray &associatedData = {})
{
    return inspect<T>(sealedText, key, associatedData).value;
}

// The clear-text timestamps beside the boxes and the stored pull cursor:
// RFC 3339 in UTC with milliseconds, "2026-03-05T14:07:09.250Z". Reading also
// takes other fractions, no fraction, and zone offsets.
QString formatTimestamp(const QDateTime &instant);
std::optional<QDateTime> parseTimestamp(const QString &text);

namespace detail {
// The box for a given nonce (12 bytes); sealBytes draws the nonce itself.
std::optional<QByteArray> sealBox(const QByteArray &plaintext, const BoardKey &key, const QByteArray &nonce,
                                  const QByteArray &associatedData = {});
} // namespace detail

} // namespace BoardCrypto
