#pragma once
// Secrets of the user (session token, device id, board key): generic items
// named by a service and an account, holding bytes. Every operation is
// asynchronous. A read tells "not found" from "could not read", so callers
// create a secret only when it is definitely missing.

#include <QByteArray>
#include <QString>
#include <memory>
#include <QCoroTask>

namespace Platform {

class Keychain {
public:
    struct ReadResult {
        enum class Status { Found, NotFound, Failed };
        Status status = Status::NotFound;
        QByteArray data;   // when Found
        QString error;     // when Failed: a short reason, never the secret

        static ReadResult found(QByteArray data) { return {Status::Found, std::move(data), {}}; }
        static ReadResult notFound() { return {Status::NotFound, {}, {}}; }
        static ReadResult failed(QString error) { return {Status::Failed, {}, std::move(error)}; }
        bool isFound() const { return status == Status::Found; }
        bool isNotFound() const { return status == Status::NotFound; }
        bool isFailed() const { return status == Status::Failed; }
    };

    struct WriteResult {
        bool ok = true;
        QString error; // when not ok
    };

    virtual ~Keychain() = default;

    virtual QCoro::Task<ReadResult> read(QString service, QString account) = 0;
    // Replaces any value stored under the same service and account.
    virtual QCoro::Task<WriteResult> write(QString service, QString account, QByteArray data) = 0;
    // Removing an item that is not there succeeds.
    virtual QCoro::Task<WriteResult> remove(QString service, QString account) = 0;

    // The process-wide keychain: the system's Secret Service unless a test
    // installed another.
    static Keychain &shared();
    // Installs `keychain` as the shared one; null restores the system one.
    static void setShared(std::shared_ptr<Keychain> keychain);
};

} // namespace Platform
