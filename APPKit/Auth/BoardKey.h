#pragma once
// The board key: the 256-bit symmetric key that seals every board row. It
// never leaves the keychain except inside a recovery code the user asks for,
// so the type has no text form and no debug output.

#include <QByteArray>
#include <optional>

class BoardKey {
public:
    static constexpr int byteCount = 32;

    // Exactly 32 bytes, else nothing.
    static std::optional<BoardKey> fromBytes(const QByteArray &bytes);
    // A fresh key from the secure generator; nothing when it can't deliver.
    static std::optional<BoardKey> generate();

    const QByteArray &bytes() const { return m_bytes; }

    // Constant-time comparison.
    bool operator==(const BoardKey &other) const;

private:
    explicit BoardKey(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QByteArray m_bytes;
};
