#include "core/config.h"

#include <QTest>

// Endpoints come from the build, and the environment overrides them: one variable per endpoint, and
// SCRIVLO_BACKEND for a whole self-hosted server, which a more specific variable still beats.
class TestConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { clearEnvironment(); }
    void cleanupTestCase() { clearEnvironment(); }

    void builtInDefaults();
    void environmentOverrides();
    void backendPointsEverythingAtOneServer();
    void specificVariableBeatsBackend();

private:
    static const QList<QByteArray> &variables()
    {
        static const QList<QByteArray> names{
            "SCRIVLO_SERVER_URL", "SCRIVLO_IDENTITY_URL", "SCRIVLO_SECURETOKEN_URL", "SCRIVLO_FIRESTORE_URL",
            "SCRIVLO_PROJECT_ID", "SCRIVLO_WEB_API_KEY",  "SCRIVLO_OPENAI_URL",      "SCRIVLO_ANTHROPIC_URL",
            "SCRIVLO_GEMINI_URL", "SCRIVLO_ROUTER_URL",   "SCRIVLO_HELP_URL",        "SCRIVLO_SUPPORT_EMAIL",
            "SCRIVLO_BACKEND",
        };
        return names;
    }
    static void clearEnvironment()
    {
        for (const QByteArray &name : variables())
            qunsetenv(name.constData());
    }
};

void TestConfig::builtInDefaults()
{
    QVERIFY(Config::serverUrl().isValid());
    QVERIFY(Config::serverUrl().path().endsWith('/'));
    QCOMPARE(Config::identityUrl().toString(), QStringLiteral("https://identitytoolkit.googleapis.com/v1/"));
    QCOMPARE(Config::secureTokenUrl().toString(), QStringLiteral("https://securetoken.googleapis.com/v1/token"));
    QCOMPARE(Config::firestoreUrl().toString(), QStringLiteral("https://firestore.googleapis.com/v1/"));
    QCOMPARE(Config::privacyUrl(), Config::supportUrl().resolved(QUrl("privacy")));
    QCOMPARE(Config::iphoneSetupUrl(), Config::supportUrl().resolved(QUrl("iphone")));
    QVERIFY(Config::routerUrl().path().endsWith("/api/v1"));
    QVERIFY(!Config::appVersion().isEmpty());
    QVERIFY(!Config::appId().isEmpty());
}

void TestConfig::environmentOverrides()
{
    qputenv("SCRIVLO_SERVER_URL", "http://127.0.0.1:9000/base"); // the missing slash is added
    qputenv("SCRIVLO_HELP_URL", "http://127.0.0.1:9000/help");
    qputenv("SCRIVLO_OPENAI_URL", "http://127.0.0.1:9001/v1/"); // a trailing slash is dropped
    qputenv("SCRIVLO_PROJECT_ID", "demo-project");
    qputenv("SCRIVLO_WEB_API_KEY", "public-key");
    qputenv("SCRIVLO_SUPPORT_EMAIL", "help@example.org");
    qputenv("SCRIVLO_GEMINI_URL", "   "); // blank counts as unset

    QCOMPARE(Config::serverEndpoint("api/run").toString(), QStringLiteral("http://127.0.0.1:9000/base/api/run"));
    QCOMPARE(Config::privacyUrl().toString(), QStringLiteral("http://127.0.0.1:9000/help/privacy"));
    QCOMPARE(Config::iphoneSetupUrl().toString(), QStringLiteral("http://127.0.0.1:9000/help/iphone"));
    QCOMPARE(Config::openAiUrl().toString(), QStringLiteral("http://127.0.0.1:9001/v1"));
    QCOMPARE(Config::projectId(), QStringLiteral("demo-project"));
    QCOMPARE(Config::webApiKey(), QStringLiteral("public-key"));
    QCOMPARE(Config::supportEmail(), QStringLiteral("help@example.org"));
    QCOMPARE(Config::geminiUrl().toString(), QStringLiteral("https://generativelanguage.googleapis.com"));
}

void TestConfig::backendPointsEverythingAtOneServer()
{
    qputenv("SCRIVLO_BACKEND", "http://127.0.0.1:8787");
    QCOMPARE(Config::serverEndpoint("api/run").toString(), QStringLiteral("http://127.0.0.1:8787/api/run"));
    QCOMPARE(Config::identityEndpoint("accounts:signUp").toString(),
             QStringLiteral("http://127.0.0.1:8787/identitytoolkit/v1/accounts:signUp"));
    QCOMPARE(Config::secureTokenUrl().toString(), QStringLiteral("http://127.0.0.1:8787/securetoken/v1/token"));
    QCOMPARE(Config::firestoreUrl().toString(), QStringLiteral("http://127.0.0.1:8787/firestore/v1/"));
    // The server serves the phone's setup page, unless a help site is named.
    QCOMPARE(Config::iphoneSetupUrl().toString(), QStringLiteral("http://127.0.0.1:8787/iphone"));
    qputenv("SCRIVLO_HELP_URL", "http://127.0.0.1:9000/help");
    QCOMPARE(Config::iphoneSetupUrl().toString(), QStringLiteral("http://127.0.0.1:9000/help/iphone"));
    // The AI providers are not part of a Scrivlo server.
    QCOMPARE(Config::openAiUrl().toString(), QStringLiteral("https://api.openai.com/v1"));
}

void TestConfig::specificVariableBeatsBackend()
{
    qputenv("SCRIVLO_BACKEND", "http://127.0.0.1:8787/");
    qputenv("SCRIVLO_IDENTITY_URL", "http://127.0.0.1:7000/v1/");
    QCOMPARE(Config::identityUrl().toString(), QStringLiteral("http://127.0.0.1:7000/v1/"));
    QCOMPARE(Config::firestoreUrl().toString(), QStringLiteral("http://127.0.0.1:8787/firestore/v1/"));
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
