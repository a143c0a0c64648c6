#pragma once
// A keychain in memory for tests. Answers arrive through the event loop, like
// the real one's, unless made synchronous. Reads and writes of chosen
// accounts can be made to fail.

#include "Platform/Keychain.h"

#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>

namespace Platform {

class InMemoryKeychain : public Keychain {
public:
    QCoro::Task<ReadResult> read(QString service, QString account) override;
    QCoro::Task<WriteResult> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<WriteResult> remove(QString service, QString account) override;

    // Installs a new keychain as the shared one and answers it.
    static std::shared_ptr<InMemoryKeychain> install();

    void setAsynchronous(bool asynchronous) { m_asynchronous = asynchronous; }
    // Direct access to the stored items, without the event loop.
    void set(const QString &service, const QString &account, const QByteArray &data);
    std::optional<QByteArray> value(const QString &service, const QString &account) const;
    bool contains(const QString &service, const QString &account) const;
    // Reads (or writes and removals) of this account fail until cleared.
    void failReads(const QString &account, bool fail = true);
    void failWrites(const QString &account, bool fail = true);
    // "read session", "write device-id", "remove session", ... in call order.
    QStringList operations() const { return m_operations; }
    void clearOperations() { m_operations.clear(); }

private:
    QCoro::Task<void> settle();
    using Key = QPair<QString, QString>;
    QMap<Key, QByteArray> m_items;
    QSet<QString> m_failingReads;
    QSet<QString> m_failingWrites;
    QStringList m_operations;
    bool m_asynchronous = true;
};

} // namespace Platform
