#include "core/appsettings.h"
#include "core/config.h"
#include "core/http.h"
#include "core/updatechecker.h"
#include "fakes.h"
#include "loopbackserver.h"
#include "taskrunner.h"

#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

Q_DECLARE_METATYPE(ScriptedReply)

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
    void feedUnderFaults_data();
    void feedUnderFaults();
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
    // A server without a feed (scrivlo-server answers 404) says so; that is no failure to retry.
    feed(QJsonObject{{"error", QJsonObject{{"code", 404}, {"message", "No update feed."}}}}, 404);
    QCOMPARE(errorText(checker.check()),
             QStringLiteral("This Scrivlo server has no update feed configured. Its operator can set one with "
                            "--latest-version."));
    feed(QJsonObject{{"message", "Internal error"}}, 500);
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

void TestUpdateChecker::feedUnderFaults_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("message");
    using Fault = ScriptedReply::Fault;
    const QString failed = QStringLiteral("Couldn't check for updates. Please try again later.");
    QTest::newRow("hang") << ScriptedReply::fault(Fault::Hang) << HTTP::timeoutText();
    QTest::newRow("drip") << ScriptedReply::fault(Fault::Drip) << HTTP::timeoutText();
    QTest::newRow("html page") << ScriptedReply::fault(Fault::HtmlPage) << failed;
    QTest::newRow("invalid json") << ScriptedReply::fault(Fault::InvalidJson) << failed;
    QTest::newRow("gzip garbage") << ScriptedReply::fault(Fault::GzipGarbage) << HTTP::notHttpText();
    // The feed is two short fields: a megabyte is already far too much.
    QTest::newRow("a megabyte") << ScriptedReply::fault(Fault::HugeBody, 200, 1 << 20) << HTTP::tooLargeText();
    QTest::newRow("redirect loop") << ScriptedReply::fault(Fault::RedirectLoop) << HTTP::redirectLoopText();
}

void TestUpdateChecker::feedUnderFaults()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, message);
    LoopbackServer server;
    server.otherwise(reply);
    qputenv("SCRIVLO_UPDATE_URL", server.url("/updates/linux.json").toEncoded());
    HTTP::setTimeoutScale(0.02); // 30 s become 0.6 s
    auto restore = qScopeGuard([] {
        HTTP::setTimeoutScale(1);
        qunsetenv("SCRIVLO_UPDATE_URL");
    });
    MemorySecretStore secrets;
    QTemporaryDir dir;
    AppSettings settings(secrets, dir.filePath("Scrivlo.conf"));
    UpdateChecker checker(settings);
    QCOMPARE(errorText(checker.check()), message);
}
