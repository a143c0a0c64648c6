#include "Platform/Fake/InMemoryKeychain.h"

#include <QTimer>
#include <QCoroTimer>

namespace Platform {

std::shared_ptr<InMemoryKeychain> InMemoryKeychain::install()
{
    auto keychain = std::make_shared<InMemoryKeychain>();
    Keychain::setShared(keychain);
    return keychain;
}

QCoro::Task<void> InMemoryKeychain::settle()
{
    if (!m_asynchronous)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

QCoro::Task<Keychain::ReadResult> InMemoryKeychain::read(QString service, QString account)
{
    m_operations << QStringLiteral("read ") + account;
    co_await settle();
    if (m_failingReads.contains(account))
        co_return ReadResult::failed(QStringLiteral("keychain locked"));
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd())
        co_return ReadResult::notFound();
    co_return ReadResult::found(*it);
}

QCoro::Task<Keychain::WriteResult> InMemoryKeychain::write(QString service, QString account, QByteArray data)
{
    m_operations << QStringLiteral("write ") + account;
    co_await settle();
    if (m_failingWrites.contains(account))
        co_return WriteResult{false, QStringLiteral("keychain locked")};
    m_items.insert({service, account}, data);
    co_return WriteResult{};
}

QCoro::Task<Keychain::WriteResult> InMemoryKeychain::remove(QString service, QString account)
{
    m_operations << QStringLiteral("remove ") + account;
    co_await settle();
    if (m_failingWrites.contains(account))
        co_return WriteResult{false, QStringLiteral("keychain locked")};
    m_items.remove({service, account});
    co_return WriteResult{};
}

void InMemoryKeychain::set(const QString &service, const QString &account, const QByteArray &data)
{
    m_items.insert({service, account}, data);
}

std::optional<QByteArray> InMemoryKeychain::value(const QString &service, const QString &account) const
{
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

bool InMemoryKeychain::contains(const QString &service, const QString &account) const
{
    return m_items.contains({service, account});
}

void InMemoryKeychain::failReads(const QString &account, bool fail)
{
    if (fail)
        m_failingReads.insert(account);
    else
        m_failingReads.remove(account);
}

void InMemoryKeychain::failWrites(const QString &account, bool fail)
{
    if (fail)
        m_failingWrites.insert(account);
    else
        m_failingWrites.remove(account);
}

} // namespace Platform
