#include "core/http.h"
#include "core/updatechecker.h"
#include "loopbackserver.h"
#include "scrivloserver.h"
#include "taskrunner.h"

#include <QCoro/QCoroProcess>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

using namespace TestSupport;

Q_DECLARE_METATYPE(ScriptedReply)

// The real scrivlo binary, as a terminal user or a script runs it.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void options_data();
    void options();
    void desktopWithoutDisplayExplainsAndFails();
    void usageErrors_data();
    void usageErrors();
    void settingsRoundTrip();
    void runsAPromptWithAnOwnKeyEndToEnd();
    void keyWithoutSecretServiceIsReported();
    void accountPromptsRunAndStatsEndToEnd();
    void hostedRunsEndAtTheDailyLimit();
    void updateCheckAgainstTheServer();
    void accountServerFaults_data();
    void accountServerFaults();
    void ownKeyRunLeavesOnceItsCountIsOut();
    void hugeAnswerKeepsMemoryBounded_data();
    void hugeAnswerKeepsMemoryBounded();

private:
    struct Result
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Result run(const QStringList &args, const QByteArray &input = {});

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<LoopbackServer> m_server;
    QProcessEnvironment m_env;
};

void TestCommandLine::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<LoopbackServer>();
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    for (const char *name : {"SCRIVLO_OPENAI_URL", "SCRIVLO_SERVER_URL", "SCRIVLO_BACKEND"})
        m_env.insert(QString::fromLatin1(name), m_server->url(QStringLiteral("/v1")).toString());
}

TestCommandLine::Result TestCommandLine::run(const QStringList &args, const QByteArray &input)
{
    // The process runs while this event loop keeps serving the loopback server it talks to.
    auto task = [](QStringList args, QByteArray input, QProcessEnvironment env) -> QCoro::Task<Result> {
        QProcess process;
        process.setProcessEnvironment(env);
        co_await qCoro(process).start(QStringLiteral(SCRIVLO_BINARY), args);
        process.write(input);
        process.closeWriteChannel();
        co_await qCoro(process).waitForFinished(std::chrono::seconds(30));
        co_return Result{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                         QString::fromUtf8(process.readAllStandardOutput()),
                         QString::fromUtf8(process.readAllStandardError())};
    };
    return runTask(task(args, input, m_env), std::chrono::seconds(40));
}

void TestCommandLine::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutPattern");
    QTest::addColumn<QString>("stderrPattern");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "^scrivlo \\S+\\n$"
                               << "^$";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << "^scrivlo \\S+\\n$"
                        << "^$";
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "Usage: scrivlo.*run PROMPT.*run --instruction.*prompts.*provider.*model PROVIDER.*"
                               "settings.*key set.*key remove.*key test.*--version"
                            << "^$";
    QTest::newRow("unknown") << QStringList{"--frobnicate"} << 2 << "^$"
                             << "unknown option.*--help";
}

void TestCommandLine::options()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutPattern);
    QFETCH(QString, stderrPattern);
    const Result result = run(args);
    QCOMPARE(result.exitCode, exitCode);
    const auto dotAll = QRegularExpression::DotMatchesEverythingOption;
    QVERIFY2(QRegularExpression(stdoutPattern, dotAll).match(result.out).hasMatch(), qPrintable(result.out));
    QVERIFY2(QRegularExpression(stderrPattern, dotAll).match(result.err).hasMatch(), qPrintable(result.err));
}

void TestCommandLine::desktopWithoutDisplayExplainsAndFails()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        m_env.remove(QString::fromLatin1(name));
    const Result result = run({});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("graphical session"), qPrintable(result.err));
}

void TestCommandLine::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("run without prompt") << QStringList{"run"} << "which prompt?";
    QTest::newRow("run without text") << QStringList{"run", "1"} << "no text to work on";
    QTest::newRow("instruction without text") << QStringList{"run", "--instruction"} << "needs the instruction";
    QTest::newRow("unknown provider") << QStringList{"provider", "skynet"} << "unknown provider \"skynet\"";
    QTest::newRow("model without provider") << QStringList{"model"} << "give a provider";
    QTest::newRow("unknown setting") << QStringList{"settings", "colour", "red"} << "unknown setting \"colour\"";
    QTest::newRow("setting of the wrong type") << QStringList{"settings", "autoReplace", "7x"} << "not a valid value";
    QTest::newRow("key for the hosted service") << QStringList{"key", "set", "scrivlo"} << "needs no key";
    QTest::newRow("unknown key action") << QStringList{"key", "show", "openai"} << "unknown action";
    QTest::newRow("empty key") << QStringList{"key", "set", "gemini"} << "no key on standard input";
}

void TestCommandLine::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Result result = run(args);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith("scrivlo: " + message) || result.err.contains(message), qPrintable(result.err));
    QVERIFY2(result.err.contains("\nUsage: scrivlo "), qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
}

void TestCommandLine::settingsRoundTrip()
{
    QCOMPARE(run({"settings", "autoReplace", "false"}).exitCode, 0);
    QCOMPARE(run({"settings", "edgeTabOpacity", "0.5"}).exitCode, 0);
    QCOMPARE(run({"model", "gemini", " gemini-2.5-pro "}).exitCode, 0);
    QCOMPARE(run({"provider", "gemini"}).exitCode, 0);

    QCOMPARE(run({"settings", "autoReplace"}).out, QStringLiteral("false\n"));
    QCOMPARE(run({"model", "gemini"}).out, QStringLiteral("gemini-2.5-pro\n"));
    QCOMPARE(run({"provider"}).out, QStringLiteral("gemini\n"));
    const QStringList all = run({"settings"}).out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(all.size(), 15); // every setting, segmentationModel included
    QVERIFY(all.contains("edgeTabOpacity=0.5"));
    QVERIFY(all.contains("segmentationModel="));
    QVERIFY(all.contains("provider=gemini"));
}

void TestCommandLine::runsAPromptWithAnOwnKeyEndToEnd()
{
    if (qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("stores a key: needs the private Secret Service of scripts/test");
    m_server->on("POST", QStringLiteral("/v1/chat/completions"), [](const RecordedRequest &request) {
        const bool goodKey = request.header("Authorization") == "Bearer sk-e2e-секрет";
        return ScriptedReply::json(
            goodKey ? 200 : 401,
            QJsonObject{
                {"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "```\nThe cat sat.\n```"}}}}}},
                {"usage", QJsonObject{{"total_tokens", 30}}}});
    });

    Result result = run({"run", "grammar", "teh", "cat", "sat"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("Please sign in again.\n")); // hosted service without an account

    QCOMPARE(run({"provider", "openai"}).exitCode, 0);
    result = run({"run", "grammar", "teh cat"});
    QCOMPARE(result.err,
             QStringLiteral("Add your OpenAI API key in Settings → AI Model, or switch back to Scrivlo AI.\n"));
    QVERIFY(m_server->requests().isEmpty());

    result = run({"key", "set", "openai"}, "  sk-e2e-секрет\n");
    QCOMPARE(result.exitCode, 0);
    result = run({"run", "grammar", "teh", "cat", "sat"});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, QStringLiteral("The cat sat.\n"));
    QCOMPARE(result.exitCode, 0);

    const QJsonObject body = m_server->requests().last().json().toObject();
    QCOMPARE(body["model"].toString(), QStringLiteral("gpt-5-mini"));
    QCOMPARE(body["messages"].toArray()[1].toObject()["content"].toString(),
             QStringLiteral("Instruction:\nFix spelling, grammar and punctuation. Do not change anything else.\n\n"
                            "Text:\n<<<\nteh cat sat\n>>>"));

    // As in the app: the model gets the text trimmed, the answer comes back between its edge whitespace.
    result = run({"run", "--instruction", "Shout it."}, "\n  piped\ntext \n");
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("\n  The cat sat. \n"));
    const QJsonArray messages = m_server->requests().last().json().toObject()["messages"].toArray();
    QCOMPARE(messages[1].toObject()["content"].toString(),
             QStringLiteral("Instruction:\nShout it.\n\nText:\n<<<\npiped\ntext\n>>>"));
    result = run({"run", "grammar", "  padded", "words\t"});
    QCOMPARE(result.out, QStringLiteral("  The cat sat.\t\n"));

    result = run({"key", "test", "openai"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith("OpenAI accepted your key"), qPrintable(result.out));

    result = run({"key", "set", "openai"}, "sk-wrong");
    result = run({"run", "1", "x"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("OpenAI rejected your API key. Check it in Settings → AI Model.\n"));

    QCOMPARE(run({"key", "remove", "openai"}).exitCode, 0);
    result = run({"key", "test", "openai"});
    QCOMPARE(result.err, QStringLiteral("Add an API key first.\n"));

    // Nothing secret reaches the settings file.
    QDirIterator files(m_home->path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("sk-e2e"), qPrintable(file.fileName()));
    }
}

void TestCommandLine::keyWithoutSecretServiceIsReported()
{
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    const Result result = run({"key", "set", "anthropic"}, "sk-lost");
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith("No secure storage is available"), qPrintable(result.err));
}

void TestCommandLine::accountPromptsRunAndStatsEndToEnd()
{
    if (qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("stores a session: needs the private Secret Service of scripts/test");
    ScrivloServer server;
    QVERIFY(server.isRunning());
    m_env.insert("SCRIVLO_BACKEND", server.baseUrl());
    m_env.insert("SCRIVLO_WEB_API_KEY", server.webApiKey());
    m_env.insert("SCRIVLO_PROJECT_ID", ScrivloServer::projectId());
    m_server->on(
        "POST", "/v1/chat/completions",
        ScriptedReply::json(
            200,
            QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "Fixed text here."}}}}}},
                        {"usage", QJsonObject{{"total_tokens", 40}}}}));

    Result result = run({"account", "status"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("Nobody is signed in.\n"));

    // Name and address as typed into a form: trimmed.
    result = run({"account", "signup", "--name", " Ann Lee ", "--email", " ann@example.org\t"}, "secret-1\nignored\n");
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, QStringLiteral("Signed in as ann@example.org (Ann Lee).\n"));
    QCOMPARE(run({"account", "status"}).out, QStringLiteral("Signed in as ann@example.org (Ann Lee).\n"));

    result = run({"prompts"});
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines[1], QStringLiteral("2\tFix grammar"));
    result = run({"prompts", "--json"});
    const QJsonArray prompts = QJsonDocument::fromJson(result.out.toUtf8()).array();
    QCOMPARE(prompts.size(), 10);
    QCOMPARE(prompts[1].toObject()["templateKey"].toString(), QStringLiteral("grammar"));

    QCOMPARE(run({"provider", "openai"}).exitCode, 0);
    QCOMPARE(run({"key", "set", "openai"}, "sk-e2e").exitCode, 0);
    result = run({"run", "2", "some text"});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, QStringLiteral("Fixed text here.\n"));

    result = run({"stats", "--json"});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject stats = QJsonDocument::fromJson(result.out.toUtf8()).object();
    QCOMPARE(stats["runs"].toInt(), 1);
    QCOMPARE(stats["tokens"].toInt(), 40);
    QVERIFY(stats["seconds"].toInt() >= 0);
    result = run({"stats", "--days", "30"});
    QVERIFY2(result.out.startsWith("Runs: 1\nTokens: 40\nTime saved: "), qPrintable(result.out));
    // Free runs counted as the sidebar's footer counts them: what is left (an own-key run uses none).
    QVERIFY2(result.out.endsWith("\nScrivlo AI: 50 of 50 left today\n"), qPrintable(result.out));

    result = run({"account", "signin", "--email", "ann@example.org"}, "wrong-password\n");
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("Email or password is incorrect.\n"));
    QCOMPARE(run({"account", "signout"}).exitCode, 0);
    QCOMPARE(run({"account", "status"}).exitCode, 1);
    QCOMPARE(run({"account", "signin", "--email", "  ann@example.org "}, "secret-1").out,
             QStringLiteral("Signed in as ann@example.org (Ann Lee).\n"));
    QCOMPARE(run({"account", "reset-password", "--email", "ann@example.org"}).exitCode, 0);
    QCOMPARE(run({"key", "remove", "openai"}).exitCode, 0);
}

void TestCommandLine::hostedRunsEndAtTheDailyLimit()
{
    if (qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("stores a session: needs the private Secret Service of scripts/test");
    // The server's model is the loopback server of this test, speaking the OpenAI shape.
    m_server->on(
        "POST", "/v1/chat/completions",
        ScriptedReply::json(
            200,
            QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "Hosted answer."}}}}}},
                        {"usage", QJsonObject{{"total_tokens", 9}}}}));
    ScrivloServer server({"--upstream-url", m_server->url("/v1").toString()});
    QVERIFY(server.isRunning());
    m_env.insert("SCRIVLO_BACKEND", server.baseUrl());
    m_env.remove("SCRIVLO_SERVER_URL");
    m_env.insert("SCRIVLO_WEB_API_KEY", server.webApiKey());
    m_env.insert("SCRIVLO_PROJECT_ID", ScrivloServer::projectId());

    QCOMPARE(run({"account", "signup", "--name", "Ann", "--email", "ann@example.org"}, "secret-1").exitCode, 0);
    QCOMPARE(run({"provider", "scrivlo"}).exitCode, 0);
    for (int i = 1; i <= 50; ++i) {
        const Result result = run({"run", "grammar", "run", QString::number(i)});
        QVERIFY2(result.exitCode == 0 && result.out == "Hosted answer.\n", qPrintable(result.err));
    }
    const Result limited = run({"run", "grammar", "one more"});
    QCOMPARE(limited.exitCode, 1);
    QCOMPARE(limited.err,
             QStringLiteral("You've used all of today's Scrivlo AI runs. Add your own API key in Settings "
                            "for unlimited runs.\n"));
    const QJsonObject stats = QJsonDocument::fromJson(run({"stats", "--days", "1", "--json"}).out.toUtf8()).object();
    QCOMPARE(stats["runs"].toInt(), 50);
    QCOMPARE(stats["usedToday"].toInt(), 50);
    QVERIFY(run({"stats", "--days", "1"}).out.endsWith("\nScrivlo AI: 0 of 50 left today\n"));
    QCOMPARE(stats["tokens"].toInt(), 450);
    QCOMPARE(m_server->requests("/v1/chat/completions").size(), 50);
}

void TestCommandLine::updateCheckAgainstTheServer()
{
    ScrivloServer announcing({"--latest-version", "999.0", "--download-url", "https://scrivlo.example/get"});
    QVERIFY(announcing.isRunning());
    m_env.insert("SCRIVLO_BACKEND", announcing.baseUrl());
    Result result = run({"update"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith("Scrivlo 999.0 is available (you have "), qPrintable(result.out));
    QVERIFY(result.out.endsWith("): https://scrivlo.example/get.\n"));
    QCOMPARE(result.err, QString());

    // --verbose, anywhere on the line, traces the requests (their address without its query).
    result = run({"update", "--verbose"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains(QStringLiteral("GET ") + announcing.baseUrl()) && result.err.contains(" 200"),
             qPrintable(result.err));

    ScrivloServer silent; // has no feed: says so, rather than that the check failed
    m_env.insert("SCRIVLO_BACKEND", silent.baseUrl());
    result = run({"update"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, UpdateChecker::noFeedText() + u'\n');
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

void TestCommandLine::accountServerFaults_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    using Fault = ScriptedReply::Fault;
    for (const Fault fault :
         {Fault::Hang, Fault::Reset, Fault::HtmlPage, Fault::InvalidJson, Fault::EmptyObject, Fault::RedirectLoop})
        QTest::newRow(qPrintable(ScriptedReply::faultName(fault))) << ScriptedReply::fault(fault);
    QTest::newRow("html 502 page") << ScriptedReply::fault(Fault::HtmlPage, 502);
}

// The account's servers answer badly: runs go on from the cached prompts with a warning, statistics and the
// password reset fail with a message and status 1, and the session and cache stay as they were.
void TestCommandLine::accountServerFaults()
{
    if (qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("stores a session: needs the private Secret Service of scripts/test");
    QFETCH(ScriptedReply, reply);
    ScrivloServer server;
    QVERIFY(server.isRunning());
    m_env.insert("SCRIVLO_BACKEND", server.baseUrl());
    m_env.insert("SCRIVLO_WEB_API_KEY", server.webApiKey());
    m_env.insert("SCRIVLO_PROJECT_ID", ScrivloServer::projectId());
    m_env.insert("SCRIVLO_TIMEOUT_SCALE", "0.02"); // every deadline a fiftieth: 45 s become 0.9 s
    m_server->on(
        "POST", "/v1/chat/completions",
        ScriptedReply::json(
            200, QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "Fixed."}}}}}}}));
    QCOMPARE(run({"account", "signup", "--name", "Ann", "--email", "ann@example.org"}, "secret-1").exitCode, 0);
    QCOMPARE(run({"prompts"}).exitCode, 0);
    QCOMPARE(run({"provider", "openai"}).exitCode, 0);
    QCOMPARE(run({"key", "set", "openai"}, "sk-e2e").exitCode, 0);
    QDir data(m_home->filePath(QStringLiteral("data/Scrivlo")));
    const QStringList caches = data.entryList({QStringLiteral("prompts-*.json")}, QDir::Files);
    QCOMPARE(caches.size(), 1);
    QFile cache(data.filePath(caches.first()));
    QVERIFY(cache.open(QIODevice::ReadOnly));
    const QByteArray cached = cache.readAll();
    cache.close();

    LoopbackServer faulty;
    faulty.otherwise(reply);
    m_env.insert("SCRIVLO_FIRESTORE_URL", faulty.url("/firestore/v1/").toString());
    QElapsedTimer clock;
    clock.start();
    Result result = run({"run", "2", "some text"});
    QCOMPARE(result.out, QStringLiteral("Fixed.\n"));
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains("Using the prompts saved on this computer."), qPrintable(result.err));
    QVERIFY2(clock.elapsed() < 20000, "ended within the shortened deadlines");

    result = run({"stats"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QVERIFY(!result.err.isEmpty());

    m_env.insert("SCRIVLO_IDENTITY_URL", faulty.url("/identitytoolkit/v1/").toString());
    result = run({"account", "reset-password", "--email", "ann@example.org"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString()); // never "on its way"
    QVERIFY(!result.err.isEmpty());

    QCOMPARE(run({"account", "status"}).out, QStringLiteral("Signed in as ann@example.org (Ann).\n"));
    QVERIFY(cache.open(QIODevice::ReadOnly));
    QCOMPARE(cache.readAll(), cached);
    for (const RecordedRequest &request : faulty.requests())
        QVERIFY2(request.method == "GET" || request.path.endsWith(":commit") || request.path.endsWith(":runQuery")
                     || request.path.endsWith(":sendOobCode"),
                 qPrintable(request.path)); // no prompt written, nothing seeded
}

// The account's database takes the run's count and never answers: the answer is printed and the process
// ends once the count has gone out, without staying for the answer or for its time limit.
void TestCommandLine::ownKeyRunLeavesOnceItsCountIsOut()
{
    if (qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("stores a session: needs the private Secret Service of scripts/test");
    ScrivloServer server;
    QVERIFY(server.isRunning());
    m_env.insert("SCRIVLO_BACKEND", server.baseUrl());
    m_env.insert("SCRIVLO_WEB_API_KEY", server.webApiKey());
    m_env.insert("SCRIVLO_PROJECT_ID", ScrivloServer::projectId());
    m_server->on(
        "POST", "/v1/chat/completions",
        ScriptedReply::json(
            200, QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "Fixed."}}}}}}}));
    QCOMPARE(run({"account", "signup", "--name", "Ann", "--email", "ann@example.org"}, "secret-1").exitCode, 0);
    QCOMPARE(run({"provider", "openai"}).exitCode, 0);
    QCOMPARE(run({"key", "set", "openai"}, "sk-e2e").exitCode, 0);

    LoopbackServer database;
    database.otherwise(ScriptedReply::fault(ScriptedReply::Fault::Hang));
    m_env.insert("SCRIVLO_FIRESTORE_URL", database.url("/firestore/v1/").toString());
    m_env.insert("QT_LOGGING_RULES", "scrivlo.core.debug=true"); // says when the wait is given up
    QElapsedTimer clock;
    clock.start();
    // Without a prompt to look up, the run's count is the first thing to need the account's token.
    const Result result = run({"run", "--instruction", "Fix it.", "some text"});
    qInfo("the run ended after %lld ms", clock.elapsed());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("Fixed.\n"));
    const auto counted = [&database] {
        for (const RecordedRequest &request : database.requests())
            if (request.path.endsWith(":commit"))
                return true;
        return false;
    };
    QTRY_VERIFY(counted());
    QVERIFY2(!result.err.contains("Gave up waiting"), qPrintable(result.err));
    m_env.remove("QT_LOGGING_RULES");
    QCOMPARE(run({"key", "remove", "openai"}).exitCode, 0);
}

void TestCommandLine::hugeAnswerKeepsMemoryBounded_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    using Fault = ScriptedReply::Fault;
    QTest::newRow("with a length") << ScriptedReply::fault(Fault::HugeBody, 200, qint64(200) << 20);
    QTest::newRow("chunked") << ScriptedReply::fault(Fault::HugeChunkedBody, 200, qint64(200) << 20);
}

// A 200 MB answer is abandoned as it arrives, however it is framed: the command's peak memory stays far
// below the body's size.
void TestCommandLine::hugeAnswerKeepsMemoryBounded()
{
    if (qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("stores a key: needs the private Secret Service of scripts/test");
    QFETCH(ScriptedReply, reply);
    m_server->on("POST", "/v1/chat/completions", reply);
    QCOMPARE(run({"provider", "openai"}).exitCode, 0);
    QCOMPARE(run({"key", "set", "openai"}, "sk-huge").exitCode, 0);
    const Result result = run({"run", "--instruction", "Shout it.", "hello"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, HTTP::tooLargeText() + u'\n');
    QCOMPARE(run({"key", "remove", "openai"}).exitCode, 0);
    // The largest resident set of any child so far: every one of them is a short scrivlo run or this one.
    rusage usage{};
    QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
    const long peakMb = usage.ru_maxrss / 1024;
    qInfo("peak resident memory of the scrivlo runs: %ld MB for a 200 MB answer", peakMb);
    QVERIFY2(peakMb < 120, qPrintable(QString::number(peakMb)));
}
