#include "cloud/keychain.h"
#include "core/secretstore.h"
#include "commandrun.h"
#include "droppingproxy.h"
#include "loopbackserver.h"
#include "scrivloserver.h"
#include "taskrunner.h"

#include <QCoro/QCoroProcess>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

using Result = CommandResult;

const QString kRefreshPath = QStringLiteral("/securetoken/");

} // namespace

// A session through the real command line against the project's own server, behind a proxy that can lose
// answers: lost packets, commands side by side and a locked keyring never sign anyone out.
class TestSessions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void commandsReuseTheIdentityToken();
    void aLostRefreshAnswerKeepsTheSession_data();
    void aLostRefreshAnswerKeepsTheSession();
    void lockedKeyringWithoutAPromptKeepsTheAccount();
    void aSlowAccountRunsFromTheSavedPrompts_data();
    void aSlowAccountRunsFromTheSavedPrompts();

private:
    Result scrivlo(const QStringList &args, const QByteArray &input = {}) const
    {
        return runTask(runCommand(QStringLiteral(SCRIVLO_BINARY), args, m_env, input), std::chrono::seconds(90));
    }
    // The identity token kept in the keyring is dropped, so that the next command must refresh.
    void forgetIdentityToken() { QVERIFY(runTask(Keychain().set(std::nullopt, QStringLiteral("auth.idToken")))); }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ScrivloServer> m_server;
    std::unique_ptr<DroppingProxy> m_proxy;
    QProcessEnvironment m_env;
};

void TestSessions::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("stores sessions: needs the private Secret Service of scripts/test");
}

void TestSessions::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<ScrivloServer>();
    QVERIFY(m_server->isRunning());
    m_proxy = std::make_unique<DroppingProxy>(QUrl(m_server->baseUrl()));
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    m_env.insert("SCRIVLO_BACKEND", m_proxy->url().toString());
    m_env.insert("SCRIVLO_WEB_API_KEY", m_server->webApiKey());
    m_env.insert("SCRIVLO_PROJECT_ID", ScrivloServer::projectId());
    for (const char *name :
         {"SCRIVLO_IDENTITY_URL", "SCRIVLO_SECURETOKEN_URL", "SCRIVLO_FIRESTORE_URL", "SCRIVLO_SERVER_URL"})
        m_env.remove(QString::fromLatin1(name));
}

void TestSessions::cleanup()
{
    scrivlo({"account", "signout"}); // the session's keyring is shared with the tests after this one
    m_proxy.reset();
    m_server.reset();
}

// The identity token outlives the command that got it: the next commands refresh nothing.
void TestSessions::commandsReuseTheIdentityToken()
{
    QCOMPARE(scrivlo({"account", "signup", "--name", "Ann", "--email", "ann@example.org"}, "secret-1").exitCode, 0);
    for (int i = 0; i < 3; ++i) {
        const Result result = scrivlo({"prompts"});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
    }
    QCOMPARE(m_proxy->forwarded(kRefreshPath), 0);
}

void TestSessions::aLostRefreshAnswerKeepsTheSession_data()
{
    QTest::addColumn<bool>("sideBySide"); // two commands started together, else one after the other
    QTest::newRow("answer lost") << false;
    QTest::newRow("answer lost, two commands at once") << true;
}

// The server acted on a refresh whose answer never arrived, or on two refreshes at once: the account stays
// signed in and the next command works.
void TestSessions::aLostRefreshAnswerKeepsTheSession()
{
    QFETCH(bool, sideBySide);
    QCOMPARE(scrivlo({"account", "signup", "--name", "Ann", "--email", "ann@example.org"}, "secret-1").exitCode, 0);
    QCOMPARE(scrivlo({"prompts"}).exitCode, 0); // cached
    forgetIdentityToken();
    m_proxy->dropAnswers(kRefreshPath);

    if (sideBySide) {
        auto both = [this]() -> QCoro::Task<QList<Result>> {
            const QString program = QStringLiteral(SCRIVLO_BINARY);
            QCoro::Task<Result> first = runCommand(program, {"prompts"}, m_env, {});
            QCoro::Task<Result> second = runCommand(program, {"prompts"}, m_env, {});
            const Result a = co_await first;
            const Result b = co_await second;
            co_return QList<Result>{a, b};
        };
        for (const Result &result : runTask(both(), std::chrono::seconds(90)))
            QVERIFY2(result.exitCode == 0, qPrintable(result.err)); // the cached prompts, at worst
    } else {
        // Qt sends the request again on its own over a new connection, or the cached prompts run.
        const Result lost = scrivlo({"prompts"});
        QVERIFY2(lost.exitCode == 0, qPrintable(lost.err));
    }
    QCOMPARE(m_proxy->dropped(kRefreshPath), 1);

    QCOMPARE(scrivlo({"account", "status"}).out, QStringLiteral("Signed in as ann@example.org (Ann).\n"));
    forgetIdentityToken();
    const Result after = scrivlo({"prompts"});
    QCOMPARE(after.err, QString());
    QCOMPARE(after.exitCode, 0);
    QCOMPARE(after.out.count(u'\n'), 10);
}

// A keyring locked, whose unlock prompt cannot show: the account stays, every command says the keyring is
// locked, and after an unlock everything works again. Signing out then says what it left behind.
void TestSessions::lockedKeyringWithoutAPromptKeepsTheAccount()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty())
        QSKIP("needs gnome-keyring, secret-tool and dbus-run-session");
    LoopbackServer model;
    model.on("POST", "/v1/chat/completions",
             ScriptedReply::json(
                 200, QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "Hi!"}}}}}}}));
    ScrivloServer server({"--upstream-url", model.url(QStringLiteral("/v1")).toString()});
    QVERIFY(server.isRunning());
    m_env.insert("SCRIVLO_BACKEND", server.baseUrl());
    m_env.insert("SCRIVLO_WEB_API_KEY", server.webApiKey());
    m_env.insert("SCRIVLO_OPENAI_URL", model.url(QStringLiteral("/v1")).toString());
    m_env.insert("SCRIVLO_KEYRING_TIMEOUT", "20"); // a prompt that waited would show as the other message
    m_env.insert("SCRIVLO", QStringLiteral(SCRIVLO_BINARY));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->path());
    // No display for the bus's services: the keyring's unlock prompt cannot show and fails at once.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        m_env.remove(QString::fromLatin1(name));

    // A keyring of its own on a bus of its own, so that locking it locks nothing of the tests after this
    // one; "unlocking" starts its daemon again, unlocked. Each step prints its exit status and its output.
    const QString script = QStringLiteral(R"sh(
step() { local out rc; out=$("$SCRIVLO" "$@" 2>&1 </dev/null); rc=$?; echo "step $1 $2: $rc ${out//$'\n'/|}"; }
unlock() {
    printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    keyring=$!
    until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true; do sleep 0.05; done
}
lock() {
    gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
        --method org.freedesktop.Secret.Service.Lock "[objectpath '/org/freedesktop/secrets/collection/login']" >/dev/null
}
relaunch() { kill "$keyring"; wait "$keyring"; unlock; }
unlock
printf 'secret-1\n' | "$SCRIVLO" account signup --name Ann --email ann@example.org >/dev/null 2>&1
printf 'sk-locked-away' | "$SCRIVLO" key set openai >/dev/null 2>&1
lock
step account status
"$SCRIVLO" provider openai >/dev/null
step run --instruction "Say hi." text
"$SCRIVLO" provider scrivlo >/dev/null
step run --instruction "Say hi." text
step account status
relaunch
step run --instruction "Say hi." text
lock
step account signout
relaunch
echo "left: $(secret-tool search --all user auth.refreshToken 2>/dev/null | grep -c '^\[')"
step account signout
echo "left: $(secret-tool search --all user auth.refreshToken 2>/dev/null | grep -c '^\[')"
kill "$keyring"
)sh");
    const Result result
        = runTask(runCommand(QStringLiteral("dbus-run-session"),
                             {QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"), script}, m_env, {}),
                  std::chrono::seconds(120));
    QStringList steps; // among whatever the services of that bus print
    for (const QString &line : result.out.split(u'\n'))
        if (line.startsWith(QStringLiteral("step ")) || line.startsWith(QStringLiteral("left: ")))
            steps.append(line.startsWith(QStringLiteral("step ")) ? line.mid(5) : line);
    QVERIFY2(steps.size() == 9, qPrintable(result.out + result.err));
    const QString locked = SecretStore::lockedText();
    const QString signedIn = QStringLiteral("Signed in as ann@example.org (Ann).");
    QCOMPARE(steps[0], QStringLiteral("account status: 0 ") + locked + u'|' + signedIn);
    // The key is there, only out of reach: said so, not "Add your OpenAI API key".
    QCOMPARE(steps[1], QStringLiteral("run --instruction: 1 ") + locked);
    // Not "Please sign in again.": the session waits for the keyring.
    QCOMPARE(steps[2], QStringLiteral("run --instruction: 1 ") + locked);
    QCOMPARE(steps[3], QStringLiteral("account status: 0 ") + locked + u'|' + signedIn);
    QCOMPARE(steps[4], QStringLiteral("run --instruction: 0 Hi!"));
    QVERIFY2(steps[5].startsWith(QStringLiteral("account signout: 1 Signed out on this computer, but your system "
                                                "keyring is locked")),
             qPrintable(steps[5]));
    QCOMPARE(steps[6], QStringLiteral("left: 1"));
    QCOMPARE(steps[7], QStringLiteral("account signout: 0 Signed out."));
    QCOMPARE(steps[8], QStringLiteral("left: 0"));
    QVERIFY(!result.out.contains("sk-locked-away") && !result.err.contains("sk-locked-away"));
}

void TestSessions::aSlowAccountRunsFromTheSavedPrompts_data()
{
    QTest::addColumn<QString>("hanging"); // the variable of the service that never answers
    QTest::newRow("document store") << "SCRIVLO_FIRESTORE_URL";
    QTest::newRow("token service") << "SCRIVLO_SECURETOKEN_URL";
}

// The account's services hang: commands that have saved prompts run from them after a short wait, and say
// the list may be stale, instead of waiting out the services' time-outs.
void TestSessions::aSlowAccountRunsFromTheSavedPrompts()
{
    QFETCH(QString, hanging);
    LoopbackServer model;
    model.on(
        "POST", "/v1/chat/completions",
        ScriptedReply::json(
            200, QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "Fixed."}}}}}}}));
    m_env.insert("SCRIVLO_OPENAI_URL", model.url(QStringLiteral("/v1")).toString());
    QCOMPARE(scrivlo({"account", "signup", "--name", "Ann", "--email", "ann@example.org"}, "secret-1").exitCode, 0);
    QCOMPARE(scrivlo({"prompts"}).exitCode, 0); // saved on this computer
    QCOMPARE(scrivlo({"provider", "openai"}).exitCode, 0);
    QCOMPARE(scrivlo({"key", "set", "openai"}, "sk-slow").exitCode, 0);
    forgetIdentityToken();

    LoopbackServer silent;
    silent.otherwise(ScriptedReply::fault(ScriptedReply::Fault::Hang));
    m_env.insert(hanging, silent.url(hanging.contains("FIRESTORE") ? "/firestore/v1/" : "/token").toString());
    const QString stale = QStringLiteral("Your account is taking long to answer. Using the prompts saved on this "
                                         "computer. The list may be out of date.\n");
    Result result = scrivlo({"prompts"});
    QCOMPARE(result.err, stale);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out.count(u'\n'), 10);
    result = scrivlo({"run", "grammar", "some text"});
    QCOMPARE(result.out, QStringLiteral("Fixed.\n"));
    QVERIFY2(result.err.startsWith(stale), qPrintable(result.err));
    QCOMPARE(scrivlo({"key", "remove", "openai"}).exitCode, 0);
}

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
