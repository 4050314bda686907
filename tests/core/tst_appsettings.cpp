#include "core/apperror.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "fakes.h"
#include "taskrunner.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// The preferences store: defaults, write-through, the start-up rules, models and keys, a file of an earlier
// version, and changes that another process writes to the file while this one runs.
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
    void everyPreferenceIsAPropertyThatNotifies();
    void readsAFileOfAnEarlierVersion();
    void changesInTheFileAreAnnounced_data();
    void changesInTheFileAreAnnounced();
    void everyWayOfWritingTheFileIsSeen();
    void ownChangesAreNotAnnouncedTwice();

private:
    [[nodiscard]] QString path() const { return m_dir->filePath(QStringLiteral("Scrivlo.conf")); }
    [[nodiscard]] std::unique_ptr<AppSettings> open() { return std::make_unique<AppSettings>(m_secrets, path()); }

    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecretStore m_secrets;
};

namespace {

// A spy on the change signal of every property, to tell exactly which ones were announced.
class PropertySpies
{
public:
    explicit PropertySpies(const AppSettings &settings)
    {
        const QMetaObject &meta = AppSettings::staticMetaObject;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            m_spies.emplace_back(QString::fromLatin1(meta.property(i).name()),
                                 std::make_unique<QSignalSpy>(&settings, meta.property(i).notifySignal()));
    }

    // The names of the properties announced, once per announcement.
    [[nodiscard]] QStringList announced() const
    {
        QStringList names;
        for (const auto &[name, spy] : m_spies)
            for (qsizetype i = 0; i < spy->size(); ++i)
                names.append(name);
        return names;
    }

private:
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> m_spies;
};

} // namespace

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
    QVERIFY(settings->showEdgeTab() && settings->showTrayIcon() && settings->showSelectionButton());
    QVERIFY(!settings->showInTaskbar() && !settings->welcomeSeen() && !settings->tourDone());
    QVERIFY(settings->automaticallyChecksForUpdates() && settings->terminalClasses().isEmpty());
    QCOMPARE(settings->edgeTabOpacity(), 0.35);
    QCOMPARE(AppState(path()).edgeTabPosition(), 0.62);
    QCOMPARE(settings->customBaseUrl(), QStringLiteral("https://openrouter.ai/api/v1"));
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
        QSignalSpy dock(settings.get(), &AppSettings::showInTaskbarChanged);
        settings->setProvider(Provider::Gemini);
        settings->setProvider(Provider::Gemini); // no change, no signal
        settings->setShowInTaskbar(true);
        settings->setShowTrayIcon(false);
        settings->setShowEdgeTab(false);
        settings->setCustomBaseUrl(QStringLiteral("http://localhost:11434/v1"));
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
    QVERIFY(reopened->showInTaskbar() && !reopened->showTrayIcon() && !reopened->showEdgeTab());
    QCOMPARE(reopened->customBaseUrl(), QStringLiteral("http://localhost:11434/v1"));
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
    runTask(settings->setApiKey(QStringLiteral("  sk-abc\n"), Provider::OpenAI));
    QCOMPARE(m_secrets.items.value("key.openai"), QStringLiteral("sk-abc"));
    runTask(settings->setApiKey(QStringLiteral("   "), Provider::OpenAI));
    QVERIFY(!m_secrets.items.contains("key.openai"));
    runTask(settings->setApiKey(std::nullopt, Provider::Gemini));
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
        runTask(settings->setApiKey(QStringLiteral("sk-abc"), Provider::Anthropic));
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

void TestAppSettings::everyPreferenceIsAPropertyThatNotifies()
{
    // QML binds to these: each row of the table needs its Q_PROPERTY line, with a change signal.
    const QMetaObject &meta = AppSettings::staticMetaObject;
    QStringList preferences;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QVERIFY2(property.hasNotifySignal(), property.name());
        if (property.isWritable())
            preferences.append(QString::fromLatin1(property.name()));
    }
    QCOMPARE(preferences.size(), AppSettings::fieldKeys().size());
}

void TestAppSettings::readsAFileOfAnEarlierVersion()
{
    // As Scrivlo wrote it before preferences and the app's own state were told apart.
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\n"
               "provider=custom\n"
               "autoReplace=false\n"
               "customBaseURL=http://localhost:11434/v1\n"
               "edgeTabOpacity=0.5\n"
               "edgeTabPosition=0.4\n"
               "model.custom=llama3\n"
               "terminalClasses=myterm, other-term\n"
               "automaticallyChecksForUpdates=false\n"
               "didLaunchBefore=true\n"
               "mouseOpens=2\n"
               "auth.user=\"@ByteArray({\\\"uid\\\":\\\"U1\\\"})\"\n"
               "analytics.clientId=123456789.1700000000\n"
               "somethingNewer=kept\n");
    file.close();

    const auto settings = open();
    QCOMPARE(settings->provider(), Provider::Custom);
    QVERIFY(!settings->autoReplace() && !settings->automaticallyChecksForUpdates());
    QCOMPARE(settings->customBaseUrl(), QStringLiteral("http://localhost:11434/v1"));
    QCOMPARE(settings->edgeTabOpacity(), 0.5);
    QCOMPARE(settings->model(Provider::Custom), QStringLiteral("llama3"));
    QCOMPARE(settings->terminalClasses(), (QStringList{"myterm", "other-term"}));
    AppState state(path());
    QVERIFY(state.didLaunchBefore() && !state.trayMissingTold() && !state.hotkeyTipShown());
    QCOMPARE(state.mouseOpens(), 2);
    QCOMPARE(state.edgeTabPosition(), 0.4);
    QCOMPARE(state.authUser(), QByteArray(R"({"uid":"U1"})"));
    QCOMPARE(state.analyticsClientId(), QStringLiteral("123456789.1700000000"));

    // Writing one value keeps every other, known or not.
    settings->setShowInTaskbar(true);
    state.setMouseOpens(3);
    const QSettings raw(path(), QSettings::IniFormat);
    QCOMPARE(raw.allKeys().size(), 14);
    QCOMPARE(raw.value("somethingNewer").toString(), QStringLiteral("kept"));
    QCOMPARE(raw.value("customBaseURL").toString(), QStringLiteral("http://localhost:11434/v1"));
}

void TestAppSettings::changesInTheFileAreAnnounced_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("written"); // by another process
    QTest::addColumn<QString>("property"); // the one property announced; none when empty
    QTest::addColumn<QString>("after");

    QTest::newRow("provider") << "provider"
                              << "anthropic"
                              << "provider"
                              << "anthropic";
    QTest::newRow("autoReplace") << "autoReplace"
                                 << "false"
                                 << "autoReplace"
                                 << "false";
    QTest::newRow("restoreClipboard") << "restoreClipboard"
                                      << "false"
                                      << "restoreClipboard"
                                      << "false";
    QTest::newRow("analyticsEnabled") << "analyticsEnabled"
                                      << "false"
                                      << "analyticsEnabled"
                                      << "false";
    QTest::newRow("customBaseURL") << "customBaseURL"
                                   << "http://127.0.0.1:9/v1"
                                   << "customBaseUrl"
                                   << "http://127.0.0.1:9/v1";
    QTest::newRow("showEdgeTab") << "showEdgeTab"
                                 << "false"
                                 << "showEdgeTab"
                                 << "false";
    QTest::newRow("showMenuBarIcon") << "showMenuBarIcon"
                                     << "false"
                                     << "showTrayIcon"
                                     << "false";
    QTest::newRow("showInDock") << "showInDock"
                                << "true"
                                << "showInTaskbar"
                                << "true";
    QTest::newRow("edgeTabOpacity") << "edgeTabOpacity"
                                    << "0.8"
                                    << "edgeTabOpacity"
                                    << "0.8";
    QTest::newRow("edgeTabOpacity, clamped") << "edgeTabOpacity"
                                             << "5"
                                             << "edgeTabOpacity"
                                             << "1";
    QTest::newRow("welcomeSeen") << "welcomeSeen"
                                 << "true"
                                 << "welcomeSeen"
                                 << "true";
    QTest::newRow("showSelectionButton") << "showSelectionButton"
                                         << "false"
                                         << "showSelectionButton"
                                         << "false";
    QTest::newRow("tourDone") << "tourDone"
                              << "true"
                              << "tourDone"
                              << "true";
    QTest::newRow("automaticallyChecksForUpdates") << "automaticallyChecksForUpdates"
                                                   << "false"
                                                   << "automaticallyChecksForUpdates"
                                                   << "false";
    QTest::newRow("terminalClasses") << "terminalClasses"
                                     << "myterm,  other-term"
                                     << "terminalClasses"
                                     << "myterm, other-term";
    QTest::newRow("segmentationModel") << "segmentationModel"
                                       << "/models/u2net.onnx"
                                       << "segmentationModel"
                                       << "/models/u2net.onnx";
    QTest::newRow("the default, written out") << "autoReplace"
                                              << "true"
                                              << ""
                                              << "true";
}

void TestAppSettings::changesInTheFileAreAnnounced()
{
    QFETCH(QString, key);
    QFETCH(QString, written);
    QFETCH(QString, property);
    QFETCH(QString, after);
    const auto settings = open();
    const PropertySpies spies(*settings);
    QSignalSpy models(settings.get(), &AppSettings::modelChanged);

    {
        QSettings other(path(), QSettings::IniFormat);
        other.setValue(key, written);
        other.setValue("model.custom", "llama3"); // in the same write, so that it tells when all is seen
    }
    QTRY_COMPARE(models.size(), 1);
    QCOMPARE(models.first().first().value<Provider>(), Provider::Custom);
    QCOMPARE(settings->model(Provider::Custom), QStringLiteral("llama3"));
    QCOMPARE(spies.announced(), property.isEmpty() ? QStringList() : QStringList{property});
    QCOMPARE(settings->text(key), after);
}

void TestAppSettings::everyWayOfWritingTheFileIsSeen()
{
    const QString file = m_dir->filePath(QStringLiteral("later/Scrivlo.conf")); // no folder yet
    AppSettings settings(m_secrets, file);
    QSignalSpy dock(&settings, &AppSettings::showInTaskbarChanged);
    const auto writeSettings = [&](const char *key, const QVariant &value) {
        QSettings(file, QSettings::IniFormat).setValue(key, value); // a new file, renamed into place
    };

    writeSettings("showInDock", true);
    QTRY_COMPARE(dock.size(), 1);
    QVERIFY(settings.showInTaskbar());
    writeSettings("showInDock", false); // the file that replaced the first one is watched too
    QTRY_COMPARE(dock.size(), 2);
    QVERIFY(!settings.showInTaskbar());

    QFile inPlace(file); // as an editor that overwrites the file itself
    QVERIFY(inPlace.open(QIODevice::Append));
    inPlace.write("\nshowEdgeTab=false\n");
    inPlace.close();
    QTRY_VERIFY(!settings.showEdgeTab());

    writeSettings("showInDock", true);
    QTRY_COMPARE(dock.size(), 3);
    QVERIFY(QFile::remove(file)); // removed: every value is its default again
    QTRY_COMPARE(dock.size(), 4);
    QVERIFY(!settings.showInTaskbar() && settings.showEdgeTab());
}

void TestAppSettings::ownChangesAreNotAnnouncedTwice()
{
    const auto settings = open();
    const PropertySpies spies(*settings);
    settings->setAutoReplace(false);
    settings->setEdgeTabOpacity(0.05); // kept as set, though the file would be clamped when read
    settings->setModel(QStringLiteral("gpt-4.1"), Provider::OpenAI);
    QSignalSpy models(settings.get(), &AppSettings::modelChanged);

    open()->setModel(QStringLiteral("llama3"), Provider::Custom); // written after them, seen after them
    QTRY_COMPARE(models.size(), 1);
    QCOMPARE(spies.announced(), (QStringList{"autoReplace", "edgeTabOpacity"}));
    QCOMPARE(settings->edgeTabOpacity(), 0.05);
    QCOMPARE(models.first().first().value<Provider>(), Provider::Custom);
}

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
