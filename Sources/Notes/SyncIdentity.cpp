#include "SyncIdentity.h"

#include "APPKit/Support/Json.h"
#include "Platform/Keychain.h"

#include <QStringDecoder>
#include <QUuid>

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
    co_return Lookup<BoardKey>{std::move(fresh), {}};
}

QCoro::Task<SyncIdentity::Lookup<QString>> SyncIdentity::groupID() const
{
    const auto read = co_await keychain().read(service, groupAccount);
    if (read.isFailed())
        co_return Lookup<QString>{std::nullopt, QStringLiteral("the sync group could not be read: ") + read.error};
    if (read.isFound()) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(read.data);
        if (utf8.hasError())
            co_return Lookup<QString>{std::nullopt, QStringLiteral("the stored sync group is not UTF-8 text")};
        co_return Lookup<QString>{text, {}};
    }
    const QString fresh = Support::Json::formatUUIDLower(QUuid::createUuid());
    const auto written = co_await keychain().write(service, groupAccount, fresh.toUtf8());
    if (!written.ok)
        co_return Lookup<QString>{std::nullopt, QStringLiteral("a new sync group could not be stored: ") + written.error};
    co_return Lookup<QString>{fresh, {}};
}

QCoro::Task<bool> SyncIdentity::replaceKey(BoardKey key) const
{
    const auto written = co_await keychain().write(service, keyAccount, key.bytes());
    co_return written.ok;
}
