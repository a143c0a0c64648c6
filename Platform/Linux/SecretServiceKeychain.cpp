#include "Platform/Linux/SecretServiceKeychain.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace Platform {

namespace {

struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const QString &service, const QString &account)
{
    std::unique_ptr<JobType, JobDeleter> job(new JobType(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

QString reason(const QKeychain::Job &job)
{
    return QStringLiteral("keychain error %1: %2").arg(int(job.error())).arg(job.errorString());
}

} // namespace

QCoro::Task<Keychain::ReadResult> SecretServiceKeychain::read(QString service, QString account)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    switch (job->error()) {
    case QKeychain::NoError:
        co_return ReadResult::found(job->binaryData());
    case QKeychain::EntryNotFound:
        co_return ReadResult::notFound();
    default:
        co_return ReadResult::failed(reason(*job));
    }
}

QCoro::Task<Keychain::WriteResult> SecretServiceKeychain::write(QString service, QString account, QByteArray data)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(service, account);
    job->setBinaryData(data);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() == QKeychain::NoError)
        co_return WriteResult{};
    co_return WriteResult{false, reason(*job)};
}

QCoro::Task<Keychain::WriteResult> SecretServiceKeychain::remove(QString service, QString account)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        co_return WriteResult{};
    co_return WriteResult{false, reason(*job)};
}

} // namespace Platform
