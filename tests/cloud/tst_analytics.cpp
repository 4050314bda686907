#include "cloud/analytics.h"
#include "cloud/authservice.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "fakes.h"
#include "loopbackserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// Anonymous events: their body, the switch, and the installation id.
class TestAnalytics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void sendsTheEventWithKnownParametersOnly();
    void sendsNothingWhenSwitchedOff();
    void keepsTheInstallationId();

private:
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AuthService> m_auth;
};

void TestAnalytics::init()
{
    m_server = std::make_unique<LoopbackServer>();
    m_server->on("POST", "/api/track", ScriptedReply::text(204, {}));
    qputenv("SCRIVLO_SERVER_URL", m_server->url().toEncoded());
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<AppSettings>(m_secrets, m_dir->filePath("Scrivlo.conf"));
    m_state = std::make_unique<AppState>(m_dir->filePath("Scrivlo.conf"));
    m_auth = std::make_unique<AuthService>(*m_state, m_secrets);
}

void TestAnalytics::sendsTheEventWithKnownParametersOnly()
{
    m_settings->setProvider(Provider::Anthropic);
    Analytics analytics(*m_settings, *m_state, *m_auth);
    analytics.log("prompt_run",
                  {{"prompt", "custom"},
                   {"source", "sidebar"},
                   {"tokens", 42},
                   {"text", "the user's private words"},
                   {"instruction", "secret"}});
    QTRY_COMPARE(m_server->requests().size(), 1);

    const auto &request = m_server->requests().first();
    QCOMPARE(request.header("Authorization"), std::nullopt);
    const QJsonObject body = request.json().toObject();
    QCOMPARE(body["clientId"].toString(), analytics.clientId());
    QCOMPARE(body["sessionId"].toString(), analytics.sessionId());
    QCOMPARE(body["userId"].toString(), QString()); // signed out
    const QJsonArray events = body["events"].toArray();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].toObject()["name"].toString(), QStringLiteral("prompt_run"));
    QCOMPARE(events[0].toObject()["params"].toObject(),
             QJsonObject({{"prompt", "custom"}, {"source", "sidebar"}, {"tokens", 42}}));
    const QJsonObject properties = body["userProperties"].toObject();
    QCOMPARE(properties["platform"].toString(), QStringLiteral("Linux"));
    QCOMPARE(properties["ai_provider"].toString(), QStringLiteral("anthropic"));
    QVERIFY(!properties["app_version"].toString().isEmpty());
    QVERIFY(properties["os_version"].toString().count('.') <= 1);
    QVERIFY(!request.body.contains("private words"));
}

void TestAnalytics::sendsNothingWhenSwitchedOff()
{
    m_settings->setAnalyticsEnabled(false);
    Analytics analytics(*m_settings, *m_state, *m_auth);
    analytics.log("app_open");
    analytics.log("sidebar_opened", {{"source", "hotkey"}});
    QTest::qWait(200);
    QVERIFY(m_server->requests().isEmpty());
}

void TestAnalytics::keepsTheInstallationId()
{
    QString first, firstSession;
    {
        Analytics analytics(*m_settings, *m_state, *m_auth);
        first = analytics.clientId();
        firstSession = analytics.sessionId();
    }
    QVERIFY(QRegularExpression("^[1-9][0-9]{8}\\.[0-9]{10}$").match(first).hasMatch());
    QTest::qWait(1100); // the next launch starts in another second
    Analytics next(*m_settings, *m_state, *m_auth);
    QCOMPARE(next.clientId(), first);
    QVERIFY(next.sessionId() != firstSession);
    QCOMPARE(AppState(m_dir->filePath("Scrivlo.conf")).analyticsClientId(), first);
}

QTEST_GUILESS_MAIN(TestAnalytics)
#include "tst_analytics.moc"
