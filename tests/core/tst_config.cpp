#include "core/backendsettings.h"
#include "core/config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Endpoints come from the build, and the environment overrides them: one variable per endpoint, and
// SCRIVLO_BACKEND for a whole self-hosted server, which a more specific variable still beats.
class TestConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        clearEnvironment();
        m_config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
    }
    void cleanupTestCase() { clearEnvironment(); }

    void builtInDefaults();
    void environmentOverrides();
    void backendPointsEverythingAtOneServer();
    void specificVariableBeatsBackend();
    void chosenServerSitsBetweenEnvironmentAndBuild();
    void chosenServerIsChecked_data();
    void chosenServerIsChecked();

private:
    std::unique_ptr<QTemporaryDir> m_config;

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

void TestConfig::chosenServerSitsBetweenEnvironmentAndBuild()
{
    const BackendSettings chosen;
    QVERIFY(chosen.filePath().startsWith(m_config->path()));
    // The preferences in the same file stay as they were.
    QFile file(chosen.filePath());
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nautoReplace=false\n");
    file.close();
    QCOMPARE(chosen.write({"http://127.0.0.1:8787", "local-key", "local-project"}), QString());
    QCOMPARE(QSettings(chosen.filePath(), QSettings::IniFormat).value("autoReplace").toString(), "false");

    QCOMPARE(Config::serverEndpoint("api/run").toString(), QStringLiteral("http://127.0.0.1:8787/api/run"));
    QCOMPARE(Config::secureTokenUrl().toString(), QStringLiteral("http://127.0.0.1:8787/securetoken/v1/token"));
    QCOMPARE(Config::webApiKey(), QStringLiteral("local-key"));
    QCOMPARE(Config::projectId(), QStringLiteral("local-project"));
    // The chosen server serves the phone's setup page too, as one named by SCRIVLO_BACKEND does.
    QCOMPARE(Config::iphoneSetupUrl().toString(), QStringLiteral("http://127.0.0.1:8787/iphone"));

    // Each variable of the environment wins over its part of the choice.
    qputenv("SCRIVLO_BACKEND", "http://127.0.0.1:9999");
    qputenv("SCRIVLO_PROJECT_ID", "env-project");
    QCOMPARE(Config::firestoreUrl().toString(), QStringLiteral("http://127.0.0.1:9999/firestore/v1/"));
    QCOMPARE(Config::projectId(), QStringLiteral("env-project"));
    QCOMPARE(Config::webApiKey(), QStringLiteral("local-key"));

    clearEnvironment();
    QCOMPARE(chosen.reset(), QString());
    QCOMPARE(Config::identityUrl().toString(), QStringLiteral("https://identitytoolkit.googleapis.com/v1/"));
    QCOMPARE(QSettings(chosen.filePath(), QSettings::IniFormat).value("autoReplace").toString(), "false");
}

void TestConfig::chosenServerIsChecked_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("problem"); // empty: accepted
    QTest::newRow("a local server") << "http://127.0.0.1:8787"
                                    << "k"
                                    << "p-1"
                                    << "";
    QTest::newRow("https with a path") << "https://scrivlo.example.org/base/"
                                       << "k"
                                       << "p"
                                       << "";
    QTest::newRow("no scheme") << "127.0.0.1:8787"
                               << "k"
                               << "p"
                               << "not the address";
    QTest::newRow("another scheme") << "file:///etc/passwd"
                                    << "k"
                                    << "p"
                                    << "not the address";
    QTest::newRow("credentials in it") << "http://user:pw@host/"
                                       << "k"
                                       << "p"
                                       << "not the address";
    QTest::newRow("no host") << "http://"
                             << "k"
                             << "p"
                             << "not the address";
    QTest::newRow("project with a slash") << "http://h"
                                          << "k"
                                          << "../x"
                                          << "project id";
    QTest::newRow("empty project") << "http://h"
                                   << "k"
                                   << ""
                                   << "project id";
    QTest::newRow("key with a line break") << "http://h"
                                           << "a\nb"
                                           << "p"
                                           << "web API key";
    QTest::newRow("empty key") << "http://h"
                               << ""
                               << "p"
                               << "web API key";
}

void TestConfig::chosenServerIsChecked()
{
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, project);
    QFETCH(QString, problem);
    const BackendSettings chosen;
    const QString result = chosen.write({url, key, project});
    if (problem.isEmpty()) {
        QCOMPARE(result, QString());
        QCOMPARE(chosen.read().url, url);
    } else {
        QVERIFY2(result.contains(problem), qPrintable(result));
        QCOMPARE(chosen.read().url, QString()); // nothing half-written
    }
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
