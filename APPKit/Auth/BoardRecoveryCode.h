#pragma once
// The recovery code: the board key as one line of text that the user copies
// on one device and pastes on another.
//
//     crayoned-board-v1.<key, base64url>.<checksum, base64url>
//
// The checksum is the first 6 bytes of SHA-256(prefix, 0x00, key bytes); it
// catches damaged or mistyped codes and proves nothing about their origin.

#include "APPKit/Auth/BoardKey.h"

#include <QString>
#include <optional>

namespace BoardRecoveryCode {

inline const QString prefix = QStringLiteral("crayoned-board-v1");

// 70 characters; cannot fail.
QString encode(const BoardKey &key);
// The key of a valid code, nothing otherwise (no reason is given). Blanks and
// line breaks around the code are ignored; pieces may use either base64
// alphabet and keep their padding.
std::optional<BoardKey> decode(const QString &text);

} // namespace BoardRecoveryCode
