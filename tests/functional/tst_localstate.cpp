#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appstate.h"
#include "core/secretstore.h"
#include "fakes.h"
#include "loopbackserver.h"
#include "scrivloserver.h"
#include "taskrunner.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace TestSupport;

namespace {

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

Result runProcess(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                  const QByteArray &input = {})
{
    // The process runs while this event loop keeps serving the servers it talks to.
    auto task
        = [](QString program, QStringList args, QByteArray input, QProcessEnvironment env) -> QCoro::Task<Result> {
        QProcess process;
        process.setProcessEnvironment(env);
        co_await qCoro(process).start(program, args);
        process.write(input);
        process.closeWriteChannel();
        co_await qCoro(process).waitForFinished(std::chrono::seconds(60));
        co_return Result{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                         QString::fromUtf8(process.readAllStandardOutput()),
                         QString::fromUtf8(process.readAllStandardError())};
    };
    return runTask(task(program, args, input, env), std::chrono::seconds(90));
}

bool mountTmpfs(const QString &folder, const QString &options)
{
    QDir().mkpath(folder);
    return QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", folder}) == 0;
}

// Fills what is left of the file system under `folder`.
void fill(const QString &folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) { }
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// What Scrivlo does with damaged local state: a settings file that cannot be read or written, a full disk
// under the prompt cache, a keyring that is missing or locked. Nothing is lost, nothing failed is reported
// as done, and nobody is signed out because a read failed.
class TestLocalState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void unreadableSettingsArePutAside_data();
    void unreadableSettingsArePutAside();
    void settingsThatCannotBeWritten_data();
    void settingsThatCannotBeWritten();
    void promptCacheOnAFullDisk();
    void aSignInThatCannotBeKeptIsRefused_data();
    void aSignInThatCannotBeKeptIsRefused();
    void aFailedSignInKeepsTheSessionBefore_data();
    void aFailedSignInKeepsTheSessionBefore();
    void lockedKeyringKeepsKeyAndSession();

private:
    Result scrivlo(const QStringList &args, const QByteArray &input = {}) const
    {
        return runProcess(QStringLiteral(SCRIVLO_BINARY), args, m_env, input);
    }
    [[nodiscard]] QString settingsPath() const { return m_home->filePath("config/Scrivlo/Scrivlo.conf"); }
    [[nodiscard]] bool canMount() const { return geteuid() == 0 && qEnvironmentVariableIsSet("SCRIVLO_TEST_SESSION"); }

    std::unique_ptr<QTemporaryDir> m_home;
    QProcessEnvironment m_env;
    QStringList m_mounts;
};

void TestLocalState::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    m_env.remove(QStringLiteral("SCRIVLO_BACKEND"));
}

void TestLocalState::cleanup()
{
    for (const QString &folder : std::as_const(m_mounts))
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder});
    m_mounts.clear();
    m_home.reset();
}

void TestLocalState::unreadableSettingsArePutAside_data()
{
    QTest::addColumn<QByteArray>("file");
    QByteArray huge;
    while (huge.size() <= 2 * 1024 * 1024)
        huge += "autoReplace=true\n";
    QTest::newRow("binary garbage") << QByteArray("\x7f"
                                                  "ELF\x02\x01\x00\x00garbage\x00\xff",
                                                  20);
    QTest::newRow("not UTF-8") << QByteArray("[General]\nautoReplace=\xff\xfe\xfd\n");
    QTest::newRow("larger than any settings file") << huge;
    // What a crash or a full disk leaves: nothing, or a file cut off mid-line (here inside the signed-in user).
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut off") << QByteArray(
        "[General]\nautoReplace=false\nauth.user=\"@ByteArray({\\\"uid\\\":\\\"u1\\\",\\\"em");
}

void TestLocalState::unreadableSettingsArePutAside()
{
    QFETCH(QByteArray, file);
    QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).absolutePath()));
    QFile damaged(settingsPath());
    QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write(file) == file.size());
    damaged.close();

    Result result = scrivlo({"settings", "autoReplace"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("true\n")); // the default
    QVERIFY2(result.err.startsWith("Your settings file couldn't be read, so Scrivlo put it aside as "),
             qPrintable(result.err));
    // Kept, byte for byte, where the notice says; a fresh file takes its place.
    const QStringList aside = QDir(QFileInfo(settingsPath()).absolutePath())
                                  .entryList({QStringLiteral("Scrivlo.conf.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY(result.err.contains(aside.first()));
    QCOMPARE(contents(QFileInfo(settingsPath()).absolutePath() + u'/' + aside.first()), file);

    result = scrivlo({"settings", "autoReplace", "false"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString()); // said once
    QCOMPARE(scrivlo({"settings", "autoReplace"}).out, QStringLiteral("false\n"));
}

void TestLocalState::settingsThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("mountOptions");
    QTest::addColumn<bool>("fillFirst");
    QTest::newRow("full disk") << "size=64k,mode=0755" << true;
    QTest::newRow("read-only") << "size=64k,mode=0755" << false;
}

void TestLocalState::settingsThatCannotBeWritten()
{
    QFETCH(QString, mountOptions);
    QFETCH(bool, fillFirst);
    if (!canMount())
        QSKIP("mounts a small file system: needs root in the test session of scripts/test");
    const QString folder = QFileInfo(settingsPath()).absolutePath();
    QVERIFY(mountTmpfs(folder, mountOptions));
    m_mounts.append(folder);
    QCOMPARE(scrivlo({"settings", "showEdgeTab", "false"}).exitCode, 0);
    const QByteArray before = contents(settingsPath());
    QVERIFY(before.contains("showEdgeTab=false"));
    if (fillFirst)
        fill(folder);
    else
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", folder}), 0);

    const Result result = scrivlo({"settings", "autoReplace", "false"});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith("Couldn't save your settings: "), qPrintable(result.err));
    QCOMPARE(contents(settingsPath()), before); // the old file, whole
    QCOMPARE(scrivlo({"settings", "showEdgeTab"}).out, QStringLiteral("false\n"));
}

void TestLocalState::promptCacheOnAFullDisk()
{
    if (!canMount())
        QSKIP("mounts a small file system: needs root in the test session of scripts/test");
    const QString data = m_home->filePath(QStringLiteral("data"));
    QVERIFY(mountTmpfs(data, QStringLiteral("size=64k")));
    m_mounts.append(data);
    LoopbackServer documents; // the account's documents: it knows none (404)
    qputenv("XDG_DATA_HOME", data.toUtf8());
    qputenv("SCRIVLO_BACKEND", documents.url().toEncoded());
    const auto restoreEnvironment = qScopeGuard([] {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("SCRIVLO_BACKEND");
    });

    // A signed-in account whose three prompts are cached.
    MemorySecretStore secrets;
    secrets.items.insert(QStringLiteral("auth.refreshToken"), QStringLiteral("refresh"));
    AppState state(m_home->filePath(QStringLiteral("Scrivlo.conf")));
    state.setAuthUser(AuthUser{"u1", "ada@example.com", "Ada"}.toJson());
    AuthService auth(state, secrets);
    runTask(auth.restore());
    auth.setTokenForTesting(QStringLiteral("token"), QDateTime::currentDateTimeUtc().addSecs(3600));
    Firestore database(auth);
    PromptStore prompts(auth, database);
    QJsonArray cached;
    for (int i = 0; i < 3; ++i) {
        Prompt prompt;
        prompt.id = QStringLiteral("p%1").arg(i);
        prompt.title = QStringLiteral("Prompt %1").arg(i);
        prompt.instruction = QStringLiteral("Do %1.").arg(i);
        prompt.icon = QStringLiteral("sparkles");
        prompt.order = i;
        cached.append(prompt.toJson());
    }
    const QString cache = PromptStore::cachePath(QStringLiteral("u1"));
    QVERIFY(QDir().mkpath(QFileInfo(cache).absolutePath()));
    QFile file(cache);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(cached).toJson());
    file.close();
    const QByteArray before = contents(cache);
    prompts.loadCache();
    QCOMPARE(prompts.prompts().size(), 3);

    fill(data);
    QSignalSpy failed(&prompts, &PromptStore::cacheWriteFailed);
    // The order also goes to the account in the background, to a server that refuses it: the store must
    // outlive that write, whose end shows only in the log.
    static bool orderWriteEnded = false;
    orderWriteEnded = false;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
              if (text.contains(QStringLiteral("Writing the new order failed")))
                  orderWriteEnded = true;
          });
    const auto restoreHandler = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    prompts.move(prompts.prompts().first(), 1); // reordered here, written to the cache at once
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().startsWith("Couldn't save your prompts on this computer."));
    QCOMPARE(contents(cache), before); // not emptied, not cut short
    QTRY_VERIFY(orderWriteEnded);
}

void TestLocalState::aSignInThatCannotBeKeptIsRefused_data()
{
    QTest::addColumn<bool>("keyring"); // else no Secret Service at all
    QTest::addColumn<QString>("error");
    QTest::newRow("no keyring") << false << "No secure storage is available, so Scrivlo can't keep you signed in.";
    QTest::newRow("read-only settings") << true << "Couldn't save your settings: ";
}

void TestLocalState::aSignInThatCannotBeKeptIsRefused()
{
    QFETCH(bool, keyring);
    QFETCH(QString, error);
    ScrivloServer server;
    QVERIFY(server.isRunning());
    m_env.insert("SCRIVLO_BACKEND", server.baseUrl());
    m_env.insert("SCRIVLO_WEB_API_KEY", server.webApiKey());
    m_env.insert("SCRIVLO_PROJECT_ID", ScrivloServer::projectId());
    if (!keyring) {
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    } else {
        if (!canMount())
            QSKIP("mounts a small file system: needs root in the test session of scripts/test");
        const QString folder = QFileInfo(settingsPath()).absolutePath();
        QVERIFY(mountTmpfs(folder, QStringLiteral("size=64k,mode=0755")));
        m_mounts.append(folder);
        QCOMPARE(scrivlo({"settings", "showEdgeTab", "false"}).exitCode, 0);
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", folder}), 0);
    }

    Result result = scrivlo({"account", "signup", "--name", "Ann", "--email", "ann@example.org"}, "secret-1\n");
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(error), qPrintable(result.err));
    QCOMPARE(result.out, QString()); // no "Signed in as …"
    result = scrivlo({"account", "status"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("Nobody is signed in.\n"));
}

void TestLocalState::aFailedSignInKeepsTheSessionBefore_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("read-only settings") << "read-only"
                                        << "Couldn't save your settings: ";
    QTest::newRow("full disk") << "full"
                               << "Couldn't save your settings: ";
    QTest::newRow("no keyring") << "no keyring"
                                << "No secure storage is available, so Scrivlo can't keep you signed in.";
}

// Signing in as someone else fails for want of room or a keyring: the account signed in before stays, whole.
void TestLocalState::aFailedSignInKeepsTheSessionBefore()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    if (!canMount())
        QSKIP("mounts a small file system: needs root in the test session of scripts/test");
    ScrivloServer server;
    QVERIFY(server.isRunning());
    m_env.insert("SCRIVLO_BACKEND", server.baseUrl());
    m_env.insert("SCRIVLO_WEB_API_KEY", server.webApiKey());
    m_env.insert("SCRIVLO_PROJECT_ID", ScrivloServer::projectId());
    const QString folder = QFileInfo(settingsPath()).absolutePath();
    QVERIFY(mountTmpfs(folder, QStringLiteral("size=64k,mode=0755")));
    m_mounts.append(folder);
    QCOMPARE(scrivlo({"account", "signup", "--name", "Bob", "--email", "bob@example.org"}, "secret-2\n").exitCode, 0);
    QCOMPARE(scrivlo({"account", "signup", "--name", "Ann", "--email", "ann@example.org"}, "secret-1\n").exitCode, 0);
    const auto signOut = qScopeGuard([this] { scrivlo({"account", "signout"}); });
    const QByteArray before = contents(settingsPath());

    QProcessEnvironment env = m_env;
    if (fault == u"read-only")
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", folder}), 0);
    else if (fault == u"full")
        fill(folder);
    else
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    Result result = scrivlo({"account", "signin", "--email", "bob@example.org"}, "secret-2\n");
    m_env = env;
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(error), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QCOMPARE(contents(settingsPath()), before);

    result = scrivlo({"account", "status"});
    QCOMPARE(result.out, QStringLiteral("Signed in as ann@example.org (Ann).\n"));
    result = scrivlo({"prompts"});
    QCOMPARE(result.err, QString()); // the session works, not only its name
    QCOMPARE(result.exitCode, 0);
}

void TestLocalState::lockedKeyringKeepsKeyAndSession()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        QSKIP("needs gnome-keyring and dbus-run-session");
    ScrivloServer server;
    QVERIFY(server.isRunning());
    LoopbackServer model;
    model.on("POST", "/v1/chat/completions",
             ScriptedReply::json(
                 200, QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "Hi!"}}}}}}}));
    m_env.insert("SCRIVLO_BACKEND", server.baseUrl());
    m_env.insert("SCRIVLO_WEB_API_KEY", server.webApiKey());
    m_env.insert("SCRIVLO_PROJECT_ID", ScrivloServer::projectId());
    m_env.insert("SCRIVLO_OPENAI_URL", model.url(QStringLiteral("/v1")).toString());
    m_env.insert("SCRIVLO_KEYRING_TIMEOUT", "1");
    m_env.insert("SCRIVLO", QStringLiteral(SCRIVLO_BINARY));

    // A keyring of its own, on a bus of its own: locking the test session's keyring would lock it for the
    // tests after this one. Each step prints its exit status and the last line it wrote.
    const QString script = QStringLiteral(R"sh(
step() { local out rc; out=$("$SCRIVLO" "$@" 2>&1 </dev/null); rc=$?; echo "step $1 $2: $rc ${out##*$'\n'}"; }
eval "$(printf pw | gnome-keyring-daemon --unlock --components=secrets)"
printf 'secret-1\n' | "$SCRIVLO" account signup --name Ann --email ann@example.org >/dev/null 2>&1
printf 'sk-locked-away' | "$SCRIVLO" key set openai >/dev/null 2>&1
gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
    --method org.freedesktop.Secret.Service.Lock "[objectpath '/org/freedesktop/secrets/collection/login']" >/dev/null
step account status
"$SCRIVLO" provider openai >/dev/null
step run --instruction "Say hi." text
"$SCRIVLO" provider scrivlo >/dev/null
step run --instruction "Say hi." text
step account status
kill "$GNOME_KEYRING_PID"
)sh");
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->path());
    // No display: the keyring's unlock prompt would open on the test session's screen and take the keyboard
    // from the desktop tests running beside this one.
    m_env.remove(QStringLiteral("DISPLAY"));
    m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const Result result
        = runProcess(QStringLiteral("dbus-run-session"),
                     {QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"), script}, m_env);
    QStringList steps; // among whatever the services of that bus print
    for (const QString &line : result.out.split(u'\n'))
        if (line.startsWith(QStringLiteral("step ")))
            steps.append(line.mid(5));
    QVERIFY2(steps.size() == 4, qPrintable(result.out + result.err));
    const QString locked = SecretStore::lockedText(); // told apart from a missing keyring, with no prompt to wait for
    // Still signed in: a read that failed is no sign-out.
    QCOMPARE(steps[0], QStringLiteral("account status: 0 Signed in as ann@example.org (Ann)."));
    // The key is there, only out of reach: said so, not "Add your OpenAI API key".
    QCOMPARE(steps[1], QStringLiteral("run --instruction: 1 ") + locked);
    QCOMPARE(steps[2], QStringLiteral("run --instruction: 1 ") + locked);
    QCOMPARE(steps[3], QStringLiteral("account status: 0 Signed in as ann@example.org (Ann)."));
    QVERIFY(!result.out.contains("sk-locked-away") && !result.err.contains("sk-locked-away"));
}

QTEST_GUILESS_MAIN(TestLocalState)
#include "tst_localstate.moc"
