#include "commandrun.h"
#include "loopbackserver.h"
#include "taskrunner.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// A new user's first minutes: scripts/run --local-server on a built tree, in a home of its own, then plain
// `scrivlo` commands from a fresh shell that knows no SCRIVLO variable, against a model found on this
// machine by the server's discovery (the loopback server of the test stands in for Ollama).
class TestFirstRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void localServerFromCloneToAnswer();

private:
    using Result = TestSupport::CommandResult;
    // scripts/run with `args`, in the test's home, finding models at `modelUrls`.
    Result script(const QStringList &args, const QString &modelUrls);
    // `command` in `bash -c` with nothing of the test's environment but what a login would give.
    Result freshShell(const QString &command, const QByteArray &input = {});
    Result start(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                 const QByteArray &input = {});
    [[nodiscard]] QString home(const QString &path) const { return m_home->filePath(path); }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<LoopbackServer> m_model;
    quint16 m_port = 0;
    QString m_nothingListens;
};

void TestFirstRun::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_model = std::make_unique<LoopbackServer>();
    m_model->on(
        "GET", QStringLiteral("/v1/models"),
        ScriptedReply::json(
            200,
            QJsonObject{{"object", "list"},
                        {"data", QJsonArray{QJsonObject{{"id", "tiny-model"}}, QJsonObject{{"id", "other-model"}}}}}));
    m_model->on(
        "POST", QStringLiteral("/v1/chat/completions"),
        ScriptedReply::json(
            200,
            QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "The cat sat."}}}}}},
                        {"usage", QJsonObject{{"total_tokens", 9}}}}));
    QTcpServer free;
    QVERIFY(free.listen(QHostAddress::LocalHost));
    m_port = free.serverPort();
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    m_nothingListens = QStringLiteral("http://127.0.0.1:%1/v1").arg(closed.serverPort());
}

void TestFirstRun::cleanup()
{
    // The server outlives the script by design: the test stops what it started.
    script({QStringLiteral("--stop-server")}, {});
}

TestFirstRun::Result TestFirstRun::start(const QString &program, const QStringList &args,
                                         const QProcessEnvironment &env, const QByteArray &input)
{
    return runTask(TestSupport::runCommand(program, args, env, input), std::chrono::seconds(70));
}

TestFirstRun::Result TestFirstRun::script(const QStringList &args, const QString &modelUrls)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : env.keys())
        if (name.startsWith(u"SCRIVLO_") || name.startsWith(u"XDG_CONFIG") || name.startsWith(u"XDG_DATA"))
            env.remove(name);
    env.insert(QStringLiteral("HOME"), m_home->path());
    if (!modelUrls.isEmpty())
        env.insert(QStringLiteral("SCRIVLO_LOCAL_MODEL_URLS"), modelUrls);
    const QStringList common{QStringLiteral("--binaries"), QStringLiteral(SCRIVLO_BUILD_DIR), QStringLiteral("--port"),
                             QString::number(m_port)};
    return start(QStringLiteral("bash"), QStringList{QStringLiteral(SCRIVLO_SOURCE_DIR "/scripts/run")} + common + args,
                 env);
}

TestFirstRun::Result TestFirstRun::freshShell(const QString &command, const QByteArray &input)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), m_home->path());
    env.insert(QStringLiteral("PATH"),
               m_home->filePath(".local/bin") + QStringLiteral(":/usr/local/bin:/usr/bin:/bin"));
    // The desktop session's bus, where the keyring lives: a login has it too.
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    return start(QStringLiteral("bash"), {QStringLiteral("-c"), command}, env, input);
}

void TestFirstRun::localServerFromCloneToAnswer()
{
    if (qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("stores a session: needs the private Secret Service of scripts/test");

    // Tried in order, as the usual addresses are: nothing on the first, the model server on the second.
    Result result = script({QStringLiteral("--local-server"), QStringLiteral("--no-start")},
                           m_nothingListens + u' ' + m_model->url(QStringLiteral("/v1")).toString());
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    QVERIFY2(result.out.contains(QStringLiteral("Its AI model: tiny-model at ")), qPrintable(result.out));

    // On the PATH and in the application menu.
    QCOMPARE(QFileInfo(home(".local/bin/scrivlo")).canonicalFilePath(),
             QFileInfo(QStringLiteral(SCRIVLO_BINARY)).canonicalFilePath());
    QCOMPARE(QFileInfo(home(".local/bin/scrivlo-server")).canonicalFilePath(),
             QFileInfo(QStringLiteral(SCRIVLO_SERVER_BINARY)).canonicalFilePath());
    const QDir applications(home(".local/share/applications"));
    const QStringList entries = applications.entryList({QStringLiteral("*.desktop")});
    QCOMPARE(entries.size(), 1);
    QFile entry(applications.filePath(entries.first()));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains(("Exec=" + home(".local/bin/scrivlo")).toUtf8()));
    const QString appId = QFileInfo(entries.first()).completeBaseName();
    QVERIFY(QFileInfo::exists(home(".local/share/icons/hicolor/scalable/apps/") + appId + ".svg"));
    QVERIFY(QFileInfo::exists(home(".local/share/icons/hicolor/48x48/apps/") + appId + ".png"));
    QFile service(home(".local/share/dbus-1/services/") + appId + ".service"); // for DBusActivatable
    QVERIFY(service.open(QIODevice::ReadOnly));
    QVERIFY(service.readAll().contains(("Exec=" + home(".local/bin/scrivlo") + '\n').toUtf8()));

    // The backend is remembered in the settings file.
    const QSettings settings(home(".config/Scrivlo/Scrivlo.conf"), QSettings::IniFormat);
    QCOMPARE(settings.value("backend/url").toString(), QStringLiteral("http://127.0.0.1:%1").arg(m_port));
    QVERIFY(!settings.value("backend/webApiKey").toString().isEmpty());

    // A new terminal, no exports: sign up and run a prompt.
    result = freshShell(QStringLiteral("scrivlo account signup --name Ann --email ann@example.org"), "secret-pass1\n");
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    result = freshShell(QStringLiteral("scrivlo run grammar 'teh cat sat'"));
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    QCOMPARE(result.out, QStringLiteral("The cat sat.\n"));
    const QJsonObject asked = m_model->requests(QStringLiteral("/v1/chat/completions")).last().json().toObject();
    QCOMPARE(asked["model"].toString(), QStringLiteral("tiny-model"));
    result = freshShell(QStringLiteral("scrivlo backend"));
    QVERIFY2(result.out.contains(QStringLiteral("server: http://127.0.0.1:%1/ (from ").arg(m_port)),
             qPrintable(result.out));

    // Run again with no model server around: the same server and data come back, and say what is missing.
    const QString noModel
        = QStringLiteral("This Scrivlo server has no AI model yet. Its operator can set one with --upstream-url.");
    result = script({QStringLiteral("--local-server"), QStringLiteral("--no-start")}, m_nothingListens);
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    QVERIFY2(result.out.contains(noModel), qPrintable(result.out));
    result = freshShell(QStringLiteral("scrivlo run grammar 'teh cat sat'"));
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, noModel + u'\n'); // the account survived the restart: only the model is missing
    freshShell(QStringLiteral("scrivlo account signout"));

    result = freshShell(QStringLiteral("scrivlo backend reset && scrivlo backend"));
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY2(result.out.contains(QStringLiteral("(built in)")), qPrintable(result.out));
}

QTEST_GUILESS_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
