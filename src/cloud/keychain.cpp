#include "cloud/keychain.h"

#include "core/apperror.h"
#include "core/config.h"
#include "core/log.h"
#include "platform/secretlocks.h"

#include <QCoro/QCoroSignal>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <chrono>

namespace {

constexpr std::chrono::seconds kDefaultLimit{60};

std::chrono::milliseconds limitFromEnvironment()
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("SCRIVLO_KEYRING_TIMEOUT").toDouble(&ok);
    if (ok && seconds > 0 && seconds <= 3600)
        return std::chrono::milliseconds(qRound64(seconds * 1000));
    return kDefaultLimit;
}

} // namespace

Keychain::Keychain(QString service, std::optional<std::chrono::milliseconds> limit, SecretLocks *locks)
    : m_service(service.isEmpty() ? Config::appId() : std::move(service))
    , m_locks(locks)
    , m_limit(limit.value_or(limitFromEnvironment()))
{ }

QCoro::Task<bool> Keychain::isLocked(const QString &name) const
{
    if (!m_locks)
        co_return false;
    // The attributes QtKeychain gives its items in the Secret Service.
    const QMap<QString, QString> attributes{{QStringLiteral("user"), name}, {QStringLiteral("server"), m_service}};
    const bool locked = co_await m_locks->anyLocked(attributes);
    co_return locked;
}

// Runs a job to its end. Returns false when it did not finish in time; the job then deletes itself later.
QCoro::Task<bool> Keychain::finish(QKeychain::Job *job) const
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    // Started from the event loop, so that a job failing at once still finds us listening.
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, m_limit);
    if (!finished) {
        qCDebug(lcCloud) << "The keyring did not answer within" << m_limit.count() << "ms (locked?)";
        job->setAutoDelete(true);
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> Keychain::get(QString name)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(name);
    const bool finished = co_await finish(job); // not inside the if: GCC 12 miscompiles that
    if (!finished)
        throw AppError::message(unavailableText());
    const QKeychain::Error error = job->error();
    std::optional<QString> value;
    if (error == QKeychain::NoError)
        value = job->textData();
    else if (error != QKeychain::EntryNotFound)
        qCDebug(lcCloud).noquote() << "Reading from the keyring failed:" << job->errorString();
    delete job;
    // Only "no such item" means there is none; anything else says nothing about the item.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        throw AppError::message(unavailableText());
    if (error == QKeychain::EntryNotFound) {
        const bool locked = co_await isLocked(name);
        if (locked)
            throw AppError::message(lockedText());
    }
    co_return value;
}

QCoro::Task<bool> Keychain::set(std::optional<QString> value, QString name)
{
    if (!value || value->isEmpty()) {
        auto *removal = new QKeychain::DeletePasswordJob(m_service);
        removal->setKey(name);
        const bool removedInTime = co_await finish(removal);
        if (!removedInTime)
            co_return false;
        const QKeychain::Error removed = removal->error();
        delete removal;
        if (removed != QKeychain::NoError && removed != QKeychain::EntryNotFound)
            co_return false;
        // A locked item is not removed, though the store may not say so.
        const bool stillThere = co_await isLocked(name);
        co_return !stillThere;
    }

    // Written over the old value, never removed first: another process reading meanwhile sees one or the other.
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
