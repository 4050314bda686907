#include "core/updatechecker.h"

#include "core/apperror.h"
#include "core/appsettings.h"
#include "core/config.h"
#include "core/http.h"
#include "core/log.h"

#include <QJsonObject>
#include <QVersionNumber>

namespace {

constexpr auto kFirstCheck = std::chrono::seconds(10);
constexpr auto kInterval = std::chrono::hours(24);
constexpr qint64 kMaxFeedBytes = 64 * 1024; // two short fields

} // namespace

UpdateChecker::UpdateChecker(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_timer.start(kInterval);
        Log::detach(checkQuietly(), "automatic update check");
    });
    // Switched here or in the settings file by another process alike.
    connect(&m_settings, &AppSettings::automaticallyChecksForUpdatesChanged, this, [this] {
        if (automatic())
            start();
        else
            m_timer.stop();
        Q_EMIT automaticChanged();
    });
}

bool UpdateChecker::automatic() const
{
    return m_settings.automaticallyChecksForUpdates();
}

void UpdateChecker::setAutomatic(bool on)
{
    m_settings.setAutomaticallyChecksForUpdates(on);
}

void UpdateChecker::start()
{
    if (automatic())
        m_timer.start(kFirstCheck);
}

bool UpdateChecker::isNewer(const QString &candidate, const QString &current)
{
    qsizetype end = 0;
    const QVersionNumber offered = QVersionNumber::fromString(candidate, &end);
    if (offered.isNull() || end != candidate.size())
        return false; // not a version
    // 1.2 and 1.2.0 are the same; a development build ("dev") is older than any.
    return QVersionNumber::fromString(current).normalized() < offered.normalized();
}

QCoro::Task<std::optional<UpdateInfo>> UpdateChecker::check()
{
    const HTTP::Response response
        = co_await HTTP::json(Config::updateFeedUrl(), QByteArrayLiteral("GET"), {}, std::nullopt, 30, kMaxFeedBytes);
    co_return readFeed(response.status, response.body, Config::appVersion());
}

std::optional<UpdateInfo> UpdateChecker::readFeed(int status, const std::optional<QJsonValue> &body,
                                                  const QString &current)
{
    // A server that answers but has no feed (a self-hosted one started without a version to announce) is not a
    // failed check: trying again later changes nothing.
    if (status == 404)
        throw AppError::message(noFeedText());
    const QJsonObject feed = body ? body->toObject() : QJsonObject();
    const QString version = feed.value(QStringLiteral("version")).toString().trimmed();
    if (status != 200 || version.isEmpty())
        throw AppError::message(QStringLiteral("Couldn't check for updates. Please try again later."));
    if (!isNewer(version, current))
        return std::nullopt;
    // Only a web page is offered to open.
    QUrl page(feed.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (page.scheme() != u"https" && page.scheme() != u"http")
        page = QUrl();
    return UpdateInfo{version, page};
}

QString UpdateChecker::noFeedText()
{
    return QStringLiteral("This Scrivlo server has no update feed configured. Its operator can set one with "
                          "--latest-version.");
}

QCoro::Task<> UpdateChecker::checkQuietly()
{
    if (!automatic())
        co_return;
    const std::optional<UpdateInfo> update = co_await check();
    if (update && update->version != m_announced) {
        m_announced = update->version;
        Q_EMIT updateAvailable(*update);
    }
}
