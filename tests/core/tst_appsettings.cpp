#include "core/apperror.h"
#include "core/appsettings.h"
#include "fakes.h"
#include "taskrunner.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// The preferences store: defaults, write-through, the start-up rules, models and keys.
class TestAppSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void emptyStoreGivesDefaults();
    void changesPersistAndNotify();
    void registeredDefaultsAreNeverWritten();
    void startUpReadsStoredValues_data();
    void startUpReadsStoredValues();
    void models();
    void apiKeys();
    void apiKeyWithoutSecretStoreIsReported();
    void textForms_data();
    void textForms();

private:
    [[nodiscard]] QString path() const { return m_dir->filePath(QStringLiteral("Scrivlo.conf")); }
    [[nodiscard]] std::unique_ptr<AppSettings> open() { return std::make_unique<AppSettings>(m_secrets, path()); }

    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecretStore m_secrets;
};

void TestAppSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_secrets = MemorySecretStore();
    qunsetenv("SCRIVLO_ROUTER_URL");
}

void TestAppSettings::emptyStoreGivesDefaults()
{
    const auto settings = open();
    QCOMPARE(settings->provider(), Provider::Scrivlo);
    QVERIFY(settings->autoReplace() && settings->restoreClipboard() && settings->analyticsEnabled());
    QVERIFY(settings->showEdgeTab() && settings->showMenuBarIcon() && settings->showSelectionButton());
    QVERIFY(!settings->showInDock() && !settings->welcomeSeen() && !settings->tourDone());
    QCOMPARE(settings->edgeTabOpacity(), 0.35);
    QCOMPARE(settings->edgeTabPosition(), 0.62);
    QCOMPARE(settings->customBaseURL(), QStringLiteral("https://openrouter.ai/api/v1"));
    QCOMPARE(settings->model(Provider::OpenAI), QStringLiteral("gpt-5-mini"));
    QCOMPARE(settings->model(Provider::Anthropic), QStringLiteral("claude-haiku-5-5"));
    QCOMPARE(settings->model(Provider::Gemini), QStringLiteral("gemini-2.5-flash"));
    QCOMPARE(settings->model(Provider::Custom), QString());
    QCOMPARE(settings->keyVersion(), 0);
    QVERIFY(!QFile::exists(path())); // reading writes nothing
}

void TestAppSettings::changesPersistAndNotify()
{
    {
        const auto settings = open();
        QSignalSpy provider(settings.get(), &AppSettings::providerChanged);
        QSignalSpy dock(settings.get(), &AppSettings::showInDockChanged);
        settings->setProvider(Provider::Gemini);
        settings->setProvider(Provider::Gemini); // no change, no signal
        settings->setShowInDock(true);
        settings->setShowMenuBarIcon(false);
        settings->setShowEdgeTab(false);
        settings->setCustomBaseURL(QStringLiteral("http://localhost:11434/v1"));
        settings->setEdgeTabOpacity(0.05); // stored as given while running
        settings->setTourDone(true);
        QCOMPARE(settings->edgeTabOpacity(), 0.05);
        QCOMPARE(provider.size(), 1);
        QCOMPARE(dock.size(), 1);
        // Persisted before the setter returned: another reader sees it now.
        QCOMPARE(QSettings(path(), QSettings::IniFormat).value("provider").toString(), QStringLiteral("gemini"));
    }
    const auto reopened = open();
    QCOMPARE(reopened->provider(), Provider::Gemini);
    QVERIFY(reopened->showInDock() && !reopened->showMenuBarIcon() && !reopened->showEdgeTab());
    QCOMPARE(reopened->customBaseURL(), QStringLiteral("http://localhost:11434/v1"));
    QCOMPARE(reopened->edgeTabOpacity(), 0.15); // clamped at start-up
    QVERIFY(reopened->tourDone());
}

void TestAppSettings::registeredDefaultsAreNeverWritten()
{
    open()->setWelcomeSeen(true);
    const QSettings raw(path(), QSettings::IniFormat);
    QCOMPARE(raw.allKeys(), QStringList{"welcomeSeen"});
}

void TestAppSettings::startUpReadsStoredValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("field"); // the field's text form after start-up

    QTest::newRow("unknown provider") << "provider" << QVariant("mistral") << "scrivlo";
    QTest::newRow("known provider") << "provider" << QVariant("anthropic") << "anthropic";
    QTest::newRow("opacity below range") << "edgeTabOpacity" << QVariant(0.05) << "0.15";
    QTest::newRow("opacity above range") << "edgeTabOpacity" << QVariant(1.7) << "1";
    QTest::newRow("opacity not a number") << "edgeTabOpacity" << QVariant("dim") << "0.35";
    QTest::newRow("boolean as text") << "autoReplace" << QVariant("false") << "false";
    QTest::newRow("unreadable boolean keeps default") << "restoreClipboard" << QVariant("maybe") << "true";
    QTest::newRow("empty base URL is kept") << "customBaseURL" << QVariant("") << "";
}

void TestAppSettings::startUpReadsStoredValues()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, field);
    QSettings(path(), QSettings::IniFormat).setValue(key, stored);
    QCOMPARE(open()->text(key), field);
}

void TestAppSettings::models()
{
    auto settings = open();
    QSignalSpy changed(settings.get(), &AppSettings::modelChanged);
    settings->setModel(QStringLiteral("  gpt-4.1-mini \n"), Provider::OpenAI);
    QCOMPARE(settings->model(Provider::OpenAI), QStringLiteral("gpt-4.1-mini"));
    QCOMPARE(changed.size(), 1);
    settings->setModel(QStringLiteral("llama3"), Provider::Custom);
    settings.reset();

    settings = open();
    QCOMPARE(settings->model(Provider::OpenAI), QStringLiteral("gpt-4.1-mini"));
    settings->setModel(QStringLiteral("   "), Provider::OpenAI);
    settings->setModel({}, Provider::Custom);
    QCOMPARE(settings->model(Provider::OpenAI), QStringLiteral("gpt-5-mini"));
    QCOMPARE(settings->model(Provider::Custom), QString());
    QCOMPARE(QSettings(path(), QSettings::IniFormat).value("model.openai").toString(), QString());
}

void TestAppSettings::apiKeys()
{
    const auto settings = open();
    QSignalSpy version(settings.get(), &AppSettings::keyVersionChanged);
    runTask(settings->setAPIKey(QStringLiteral("  sk-abc\n"), Provider::OpenAI));
    QCOMPARE(m_secrets.items.value("key.openai"), QStringLiteral("sk-abc"));
    runTask(settings->setAPIKey(QStringLiteral("   "), Provider::OpenAI));
    QVERIFY(!m_secrets.items.contains("key.openai"));
    runTask(settings->setAPIKey(std::nullopt, Provider::Gemini));
    QVERIFY(m_secrets.items.isEmpty());
    QCOMPARE(settings->keyVersion(), 3);
    QCOMPARE(version.size(), 3);
    QVERIFY(!QFile(path()).exists() || !QFile(path()).readAll().contains("sk-abc"));
}

void TestAppSettings::apiKeyWithoutSecretStoreIsReported()
{
    const auto settings = open();
    m_secrets.reachable = false;
    try {
        runTask(settings->setAPIKey(QStringLiteral("sk-abc"), Provider::Anthropic));
        QFAIL("a key that could not be stored must not pass silently");
    } catch (const AppError &error) {
        QVERIFY2(error.text().startsWith(QStringLiteral("No secure storage is available")), qPrintable(error.text()));
    }
    QCOMPARE(settings->keyVersion(), 1);
}

void TestAppSettings::textForms_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("after");

    QTest::newRow("boolean") << "autoReplace"
                             << "false" << true << "false";
    QTest::newRow("boolean, wrong type") << "autoReplace"
                                         << "off-ish" << false << "true";
    QTest::newRow("number") << "edgeTabOpacity"
                            << "0.8" << true << "0.8";
    QTest::newRow("number, wrong type") << "edgeTabOpacity"
                                        << "dark" << false << "0.35";
    QTest::newRow("number, not finite") << "edgeTabOpacity"
                                        << "nan" << false << "0.35";
    QTest::newRow("provider") << "provider"
                              << "custom" << true << "custom";
    QTest::newRow("provider, unknown") << "provider"
                                       << "skynet" << false << "scrivlo";
    QTest::newRow("string") << "customBaseURL"
                            << "http://127.0.0.1:1234/v1" << true << "http://127.0.0.1:1234/v1";
    QTest::newRow("not a field") << "keyVersion"
                                 << "4" << false << "";
}

void TestAppSettings::textForms()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, after);
    const auto settings = open();
    QCOMPARE(settings->setText(key, text), accepted);
    QCOMPARE(settings->text(key).value_or(QString()), after);
}

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
