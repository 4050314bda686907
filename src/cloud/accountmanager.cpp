#include "cloud/accountmanager.h"

#include "cloud/authservice.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/eventlog.h"
#include "core/log.h"
#include "core/usageservice.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kRefreshInterval = 600s;
constexpr double kStaleAfter = 300; // seconds

const QVariantMap kByEmail{{QStringLiteral("method"), QStringLiteral("email")}};

} // namespace

AccountManager::AccountManager(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{
    m_refreshTimer.setInterval(kRefreshInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (m_parts.auth.isSignedIn())
            Log::detach(m_parts.prompts.refreshIfStale(kStaleAfter), "Prompt refresh", lcCloud());
    });
}

QCoro::Task<> AccountManager::signIn(QString email, QString password)
{
    co_await m_parts.auth.signIn(email.trimmed(), std::move(password));
    m_parts.events.log(QStringLiteral("login"), kByEmail);
    co_await start();
}

QCoro::Task<> AccountManager::signUp(QString name, QString email, QString password)
{
    co_await m_parts.auth.signUp(name.trimmed(), email.trimmed(), std::move(password));
    m_parts.events.log(QStringLiteral("sign_up"), kByEmail);
    co_await start();
}

QCoro::Task<> AccountManager::start()
{
    if (!m_parts.auth.isSignedIn())
        co_return;
    m_parts.prompts.loadCache();
    // Both start now and run side by side.
    QCoro::Task<> sync = m_parts.prompts.sync();
    QCoro::Task<> usage = m_parts.usage.refresh();
    try {
        co_await sync;
    } catch (const std::exception &error) {
        Log::swallowed(error, "Prompt sync", lcCloud()); // the store shows its own error
    }
    try {
        co_await usage;
    } catch (const std::exception &error) {
        Log::swallowed(error, "Usage refresh", lcCloud()); // statistics stay as they were
    }
}

void AccountManager::keepFresh()
{
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

QCoro::Task<bool> AccountManager::signOut()
{
    m_parts.events.log(QStringLiteral("logout"));
    const bool removed = co_await m_parts.auth.signOut();
    forget();
    co_return removed;
}

void AccountManager::forget()
{
    m_parts.prompts.clear();
    m_parts.usage.clear();
    Q_EMIT forgotten();
}

QCoro::Task<> AccountManager::deleteAccount()
{
    if (!m_parts.auth.user())
        co_return;
    const QString uid = m_parts.auth.user()->uid;
    co_await m_parts.auth.deleteAccount();
    PromptStore::deleteCache(uid);
    m_parts.settings.resetTourDone(); // the next account sees the tour again
    const bool removed = co_await signOut();
    if (!removed)
        qCInfo(lcCloud) << "The deleted account's tokens could not be removed from the keyring";
}
