#include "cloud/analytics.h"

#include "cloud/authservice.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/config.h"
#include "core/http.h"
#include "core/log.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSysInfo>

namespace {

constexpr double kTimeout = 10;

const QStringList &knownParameters()
{
    static const QStringList names{
        QStringLiteral("source"),        QStringLiteral("method"),      QStringLiteral("reason"),
        QStringLiteral("prompt"),        QStringLiteral("provider"),    QStringLiteral("tokens"),
        QStringLiteral("seconds_saved"), QStringLiteral("duration_ms"), QStringLiteral("input_words"),
        QStringLiteral("step"),          QStringLiteral("result"),
    };
    return names;
}

QCoro::Task<> send(QJsonObject body)
{
    const QUrl url = Config::serverEndpoint(QStringLiteral("api/track"));
    const QByteArray post = QByteArrayLiteral("POST");
    try {
        co_await HTTP::json(url, post, {}, QJsonValue(body), kTimeout);
    } catch (const std::exception &error) {
        Log::swallowed(error, "analytics event", lcCloud()); // lost, by design: analytics never bother the user
    }
}

} // namespace

Analytics::Analytics(AppSettings &settings, AppState &state, AuthService &auth, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_auth(auth)
    , m_clientId(state.analyticsClientId())
    , m_sessionId(QString::number(QDateTime::currentSecsSinceEpoch()))
{
    if (m_clientId.isEmpty()) {
        m_clientId = QString::number(QRandomGenerator::system()->bounded(100000000, 1000000000)) + u'.'
            + QString::number(QDateTime::currentSecsSinceEpoch());
        state.setAnalyticsClientId(m_clientId);
    }
}

QString Analytics::osVersion()
{
    return QSysInfo::productVersion().section(u'.', 0, 1);
}

QJsonObject Analytics::body(const QString &name, const QVariantMap &params) const
{
    QJsonObject filtered;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (knownParameters().contains(it.key()))
            filtered.insert(it.key(), QJsonValue::fromVariant(it.value()));
    const QJsonObject properties{
        {QStringLiteral("app_version"), Config::appVersion()},
        {QStringLiteral("os_version"), osVersion()},
        {QStringLiteral("ai_provider"), m_settings.providerId()},
        {QStringLiteral("platform"), QStringLiteral("Linux")},
    };
    return {
        {QStringLiteral("clientId"), m_clientId},
        {QStringLiteral("userId"), m_auth.isSignedIn() ? m_auth.user()->uid : QString()},
        {QStringLiteral("sessionId"), m_sessionId},
        {QStringLiteral("events"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("params"), filtered}}}},
        {QStringLiteral("userProperties"), properties},
    };
}

void Analytics::log(const QString &name, const QVariantMap &params)
{
    if (!m_settings.analyticsEnabled())
        return;
    send(body(name, params)); // runs on by itself; its outcome is of no interest
}
