#pragma once
// The board's identity in the keychain: the board key and the sync group id
// (service "com.larkspur.vellum.sync", accounts "board-key" and "group-id").
//
// A secret is made only when the keychain answers a definite "not found".
// When it can't be read, or holds something that isn't a key, or a new
// secret can't be stored, the lookup fails and the stored item is left as it
// is: a key that was never stored would seal rows nobody can open again.

#include "APPKit/Auth/BoardKey.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <optional>

namespace Platform {
class Keychain;
}

class SyncIdentity {
public:
    static inline const QString service = QStringLiteral("com.larkspur.vellum.sync");
    static inline const QString keyAccount = QStringLiteral("board-key");
    static inline const QString groupAccount = QStringLiteral("group-id");

    template <typename T>
    struct Lookup {
        std::optional<T> value;
        QString failure; // why there is no value; never a secret
        explicit operator bool() const { return value.has_value(); }
    };

    enum class StoredKeyStatus { found, missing, invalid, unreadable };
    struct StoredKey {
        StoredKeyStatus status = StoredKeyStatus::missing;
        std::optional<BoardKey> key; // when found
        QString failure;             // when unreadable
    };

    // `keychain` null: the shared keychain at each use.
    explicit SyncIdentity(Platform::Keychain *keychain = nullptr) : m_keychain(keychain) {}

    // The board key; a new random one is made and stored when none is stored.
    QCoro::Task<Lookup<BoardKey>> key() const;
    // The group id; a new lower-case UUID is made and stored when none is stored.
    QCoro::Task<Lookup<QString>> groupID() const;
    // Stores `key` as the board key; whether the keychain took it.
    QCoro::Task<bool> replaceKey(BoardKey key) const;
    // The stored key without ever making one.
    QCoro::Task<StoredKey> storedKey() const;

private:
    Platform::Keychain &keychain() const;
    Platform::Keychain *m_keychain = nullptr;
};
