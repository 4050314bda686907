#include "cloud/keychain.h"

#include "core/config.h"

#include <QCoro/QCoroSignal>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <chrono>

namespace {

// A locked keyring may ask the user to unlock it; past this the operation counts as failed.
constexpr std::chrono::seconds kJobLimit{60};

// Runs a job to its end. Returns false when it did not finish in time; the job then deletes itself later.
QCoro::Task<bool> finish(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    // Started from the event loop, so that a job failing at once still finds us listening.
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, kJobLimit);
    if (!finished) {
        job->setAutoDelete(true);
        co_return false;
    }
    co_return true;
}

} // namespace

Keychain::Keychain(QString service)
    : m_service(service.isEmpty() ? Config::appId() : std::move(service))
{ }

QCoro::Task<std::optional<QString>> Keychain::get(QString name)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(name);
    const bool finished = co_await finish(job); // not inside the if: GCC 12 miscompiles that
    if (!finished)
        co_return std::nullopt;
    std::optional<QString> value;
    if (job->error() == QKeychain::NoError)
        value = job->textData();
    delete job;
    co_return value;
}

QCoro::Task<bool> Keychain::set(std::optional<QString> value, QString name)
{
    auto *removal = new QKeychain::DeletePasswordJob(m_service);
    removal->setKey(name);
    const bool removedInTime = co_await finish(removal);
    if (!removedInTime)
        co_return false;
    const QKeychain::Error removed = removal->error();
    delete removal;
    if (removed != QKeychain::NoError && removed != QKeychain::EntryNotFound)
        co_return false;
    if (!value || value->isEmpty())
        co_return true;

    auto *write = new QKeychain::WritePasswordJob(m_service);
    write->setKey(name);
    write->setTextData(*value);
    const bool writtenInTime = co_await finish(write);
    if (!writtenInTime)
        co_return false;
    const bool written = write->error() == QKeychain::NoError;
    delete write;
    co_return written;
}
