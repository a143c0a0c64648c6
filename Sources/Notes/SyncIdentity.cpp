#include "SyncIdentity.h"

#include "APPKit/Auth/BoardCrypto.h"
#include "APPKit/Support/Json.h"
#include "Platform/Keychain.h"


Platform::Keychain &SyncIdentity::keychain() const
{
    return m_keychain ? *m_keychain : Platform::Keychain::shared();
}

QCoro::Task<SyncIdentity::StoredKey> SyncIdentity::storedKey() const
{
    const auto read = co_await keychain().read(service, keyAccount);
    if (read.isNotFound())
        co_return StoredKey{StoredKeyStatus::missing, std::nullopt, {}};
    if (read.isFailed())
        co_return StoredKey{StoredKeyStatus::unreadable, std::nullopt, read.error};
    auto key = BoardKey::fromBytes(read.data);
    if (!key)
        co_return StoredKey{StoredKeyStatus::invalid, std::nullopt, {}};
    co_return StoredKey{StoredKeyStatus::found, std::move(key), {}};
}

QCoro::Task<SyncIdentity::Lookup<BoardKey>> SyncIdentity::key() const
{
    const auto read = co_await keychain().read(service, keyAccount);
    if (read.isFailed())
        co_return Lookup<BoardKey>{std::nullopt, QStringLiteral("the board key could not be read: ") + read.error};
    if (read.isFound()) {
        if (auto key = BoardKey::fromBytes(read.data))
            co_return Lookup<BoardKey>{std::move(key), {}};
        co_return Lookup<BoardKey>{std::nullopt, QStringLiteral("the stored board key is not 32 bytes")};
    }
    auto fresh = BoardKey::generate();
    if (!fresh)
        co_return Lookup<BoardKey>{std::nullopt, QStringLiteral("no random bytes for a board key")};
    const auto written = co_await keychain().write(service, keyAccount, fresh->bytes());
    if (!written.ok)
        co_return Lookup<BoardKey>{std::nullopt, QStringLiteral("a new board key could not be stored: ") + written.error};
    // The group goes with it; one that can't be stored now is stored when
    // the identity is next read.
    co_await keychain().write(service, groupAccount, BoardCrypto::groupID(*fresh).toUtf8());
    co_return Lookup<BoardKey>{std::move(fresh), {}};
}

QCoro::Task<SyncIdentity::Lookup<SyncIdentity::Identity>> SyncIdentity::identity() const
{
    auto key = co_await this->key();
    if (!key)
        co_return Lookup<Identity>{std::nullopt, key.failure};
    const QString derived = BoardCrypto::groupID(*key.value);
    const auto read = co_await keychain().read(service, groupAccount);
    if (read.isFailed())
        co_return Lookup<Identity>{std::nullopt, QStringLiteral("the sync group could not be read: ") + read.error};
    if (read.isFound() && read.data == derived.toUtf8())
        co_return Lookup<Identity>{Identity{std::move(*key.value), derived, false}, {}};
    // No group, or one that isn't this key's: the board moves to the key's
    // own group. A group that can't be stored is derived again next time.
    co_await keychain().write(service, groupAccount, derived.toUtf8());
    co_return Lookup<Identity>{Identity{std::move(*key.value), derived, read.isFound()}, {}};
}

QCoro::Task<bool> SyncIdentity::replaceKey(BoardKey key) const
{
    const auto written = co_await keychain().write(service, keyAccount, key.bytes());
    if (!written.ok)
        co_return false;
    co_await keychain().write(service, groupAccount, BoardCrypto::groupID(key).toUtf8());
    co_return true;
}
