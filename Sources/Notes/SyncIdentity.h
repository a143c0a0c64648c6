#pragma once
// The board's identity in the keychain: the board key and the sync group id
// (service "com.larkspur.vellum.sync", accounts "board-key" and "group-id").
//
// The group id is derived from the key (BoardCrypto::groupID), so the
// recovery code alone names the board's mailbox: keychains don't travel
// between computers here, and a second computer joins by importing the code.
// The stored group is the derived one; a group stored by an earlier version
// (a random id) is replaced by it, and the caller is told so that it can push
// the whole board to the new mailbox.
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

    struct Identity {
        BoardKey key;
        QString groupID;
        // The stored group differed from the key's and was replaced: the
        // board must be pushed whole to the new group.
        bool groupMoved = false;
    };

    // The board key; a new random one is made and stored (with its group)
    // when none is stored.
    QCoro::Task<Lookup<BoardKey>> key() const;
    // The key and its group; stores the derived group where another (or
    // none) is stored.
    QCoro::Task<Lookup<Identity>> identity() const;
    // Stores `key` as the board key and its derived group; whether the
    // keychain took the key.
    QCoro::Task<bool> replaceKey(BoardKey key) const;
    // The stored key without ever making one.
    QCoro::Task<StoredKey> storedKey() const;

private:
    Platform::Keychain &keychain() const;
    Platform::Keychain *m_keychain = nullptr;
};
