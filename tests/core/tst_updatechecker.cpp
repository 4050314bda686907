#include "core/appsettings.h"
#include "core/config.h"
#include "core/updatechecker.h"
#include "fakes.h"
#include "loopbackserver.h"
#include "taskrunner.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// What the update feed's answers mean: which versions count as newer, which pages may be opened, and the
// one message for a feed that cannot be read.
class TestUpdateChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newerVersions_data();
    void newerVersions();
    void readsTheFeed();
    void automaticChecksAreAPreference();
};

void TestUpdateChecker::newerVersions_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");
    QTest::newRow("minor, numerically") << "1.10"
                                        << "1.9" << true;
    QTest::newRow("same, written longer") << "1.2.0"
                                          << "1.2" << false;
    QTest::newRow("older") << "1.1.9"
                           << "1.2" << false;
    QTest::newRow("not a plain version") << "2.0-beta"
                                         << "1.0" << false;
    QTest::newRow("nonsense") << "soon"
                              << "1.0" << false;
    QTest::newRow("a development build") << "0.1"
                                         << "dev" << true;
}

void TestUpdateChecker::newerVersions()
{
    QFETCH(QString, candidate);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(UpdateChecker::isNewer(candidate, current), newer);
}

void TestUpdateChecker::readsTheFeed()
{
    LoopbackServer server;
    qputenv("SCRIVLO_UPDATE_URL", server.url("/updates/linux.json").toEncoded());
    MemorySecretStore secrets;
    QTemporaryDir dir;
    AppSettings settings(secrets, dir.filePath("Scrivlo.conf"));
    UpdateChecker checker(settings);
    const auto feed = [&](const QJsonObject &body, int status = 200) {
        server.enqueue("GET", "/updates/linux.json", ScriptedReply::json(status, body));
    };

    feed(QJsonObject{{"version", "999.1"}, {"url", "https://scrivlo.example/get"}});
    auto update = runTask(checker.check());
    QVERIFY(update);
    QCOMPARE(update->version, QStringLiteral("999.1"));
    QCOMPARE(update->page, QUrl("https://scrivlo.example/get"));

    feed(QJsonObject{{"version", "999.2"}, {"url", "javascript:alert(1)"}}); // only web pages are opened
    QCOMPARE(runTask(checker.check())->page, QUrl());

    feed(QJsonObject{{"version", Config::appVersion()}});
    QCOMPARE(runTask(checker.check()), std::nullopt);

    const QString failed = QStringLiteral("Couldn't check for updates. Please try again later.");
    feed(QJsonObject{{"message", "No update feed."}}, 404);
    QCOMPARE(errorText(checker.check()), failed);
    feed(QJsonObject{{"url", "https://scrivlo.example/get"}});
    QCOMPARE(errorText(checker.check()), failed);
    qunsetenv("SCRIVLO_UPDATE_URL");
}

void TestUpdateChecker::automaticChecksAreAPreference()
{
    MemorySecretStore secrets;
    QTemporaryDir dir;
    {
        AppSettings settings(secrets, dir.filePath("Scrivlo.conf"));
        UpdateChecker checker(settings);
        QVERIFY(checker.automatic()); // on unless turned off
        checker.setAutomatic(false);
    }
    AppSettings settings(secrets, dir.filePath("Scrivlo.conf"));
    QVERIFY(!UpdateChecker(settings).automatic());
}

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
