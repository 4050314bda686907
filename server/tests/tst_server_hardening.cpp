#include "database.h"
#include "serverprocess.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string nested(size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// A connection of our own, for clients that misbehave: half a request, or none at all.
class RawSocket
{
public:
    explicit RawSocket(int port)
        : m_fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawSocket() { ::close(m_fd); }
    [[nodiscard]] bool connected() const { return m_connected; }
    void send(const std::string &bytes) { [[maybe_unused]] auto sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // What arrives until the server closes the connection, or `waitMs` passes.
    RawReply read(int waitMs)
    {
        RawReply reply;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (std::chrono::steady_clock::now() < until) {
            pollfd readable{m_fd, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            char buffer[4096];
            const ssize_t count = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (count <= 0) {
                reply.closed = true;
                break;
            }
            reply.bytes.append(buffer, size_t(count));
        }
        return reply;
    }

private:
    int m_fd;
    bool m_connected = false;
};

std::vector<int> statuses(const std::string &bytes)
{
    std::vector<int> found;
    for (size_t at = bytes.find("HTTP/1.1 "); at != std::string::npos; at = bytes.find("HTTP/1.1 ", at + 1))
        found.push_back(std::atoi(bytes.c_str() + at + 9));
    return found;
}

std::string chunked(const std::string &body, size_t pieces)
{
    std::string out;
    const size_t size = (body.size() + pieces - 1) / pieces;
    for (size_t at = 0; at < body.size(); at += size) {
        const std::string piece = body.substr(at, size);
        char line[32];
        std::snprintf(line, sizeof line, "%zx\r\n", piece.size());
        out += line + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

} // namespace

// The server against what an attacker or a crowd sends: deep or mistyped JSON, oversized and ambiguous
// framing, slow clients and a slow model, password guessing in bursts, sign-up and reset floods, clients
// behind a proxy, and sessions that must end everywhere when a password is reset.
class TestServerHardening : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void deepJsonIsRefused_data();
    void deepJsonIsRefused();
    void bodiesStopAtTheLimitWhateverTheFraming();
    void resetEndsEverySession();
    void disabledAndDeletedAccountsAreRefusedEverywhere();
    void slowClientsDoNotHoldWorkers();
    void slowUpstreamDoesNotHoldWorkers();
    void parallelWrongPasswordsAreCountedFirst();
    void signUpsAndResetMailsAreLimited();
    void resetFormChecksTheCodeFirst();
    void limitsFollowTheClientBehindTrustedProxies_data();
    void limitsFollowTheClientBehindTrustedProxies();
    void wrongTypesAreTheCallersMistake_data();
    void wrongTypesAreTheCallersMistake();
    void ambiguousFramingIsRefused_data();
    void ambiguousFramingIsRefused();
    void pipelinedRequestsAreAnsweredInOrder();
    void shortcutRunSkipsPromptsOfOtherShapes();
    void malformedUpstreamAnswerCostsNothing();
    void deletionDuringARunLeavesNothing();
    void pagesRefuseFramingAndCrossSitePosts();
    void timestampsMustBeRealInstants_data();
    void timestampsMustBeRealInstants();
    void healthFollowsTheDatabase();

private:
    void restart(const QStringList &args);
    Session signUp(const std::string &email, const std::string &password = "secret1");
    std::string connectPhone(const std::string &email, const std::string &password = "secret1");
    void resetPassword(const std::string &email, const std::string &password);
    [[nodiscard]] std::unique_ptr<Database> openStore() const
    {
        return Database::open(ServerProcess::store.empty() ? m_dir->filePath("scrivlo.db").toStdString()
                                                           : ServerProcess::store);
    }
    [[nodiscard]] std::string doc(const Session &session, const std::string &rest = {}) const
    {
        return m_server->documents() + "/users/" + session.uid + rest;
    }
    [[nodiscard]] std::string name(const Session &session, const std::string &rest) const
    {
        return "projects/test-project/databases/(default)/documents/users/" + session.uid + rest;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ServerProcess> m_server;
};

void TestServerHardening::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    if (!ServerProcess::store.empty()) // every test starts from an empty database
        openStore()->exec("DROP SCHEMA public CASCADE; CREATE SCHEMA public;");
    restart({});
}

void TestServerHardening::cleanup()
{
    m_server.reset();
}

void TestServerHardening::restart(const QStringList &args)
{
    m_server.reset();
    m_server = std::make_unique<ServerProcess>(m_dir->path(), args);
    QVERIFY(m_server->start());
}

Session TestServerHardening::signUp(const std::string &email, const std::string &password)
{
    const auto reply = m_server->identity("signUp", {{"email", email}, {"password", password}});
    if (reply.status != 200)
        qFatal("sign-up failed: %s", reply.body.dump().c_str());
    return {reply.body["localId"], reply.body["idToken"], reply.body["refreshToken"]};
}

std::string TestServerHardening::connectPhone(const std::string &email, const std::string &password)
{
    const auto page = m_server->client()->Post("/iphone", "email=" + email + "&password=" + password,
                                               "application/x-www-form-urlencoded");
    if (!page || page->status != 200)
        return {};
    const auto start = page->body.find("<code>") + 6;
    return page->body.substr(start, page->body.find("</code>", start) - start);
}

void TestServerHardening::resetPassword(const std::string &email, const std::string &password)
{
    QDir outbox(m_dir->filePath("outbox"));
    const auto before = outbox.entryList(QDir::Files).size();
    QCOMPARE(m_server->identity("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", email}}).status, 200);
    const QStringList mails = outbox.entryList(QDir::Files, QDir::Time);
    QCOMPARE(mails.size(), before + 1);
    std::ifstream mail(outbox.filePath(mails.first()).toStdString());
    const std::string text((std::istreambuf_iterator<char>(mail)), {});
    const auto at = text.find("/reset?code=") + 12;
    const std::string code = text.substr(at, text.find_first_of("\r\n", at) - at);
    QCOMPARE(m_server->client()
                 ->Post("/reset", "code=" + code + "&password=" + password, "application/x-www-form-urlencoded")
                 ->status,
             200);
}

void TestServerHardening::deepJsonIsRefused_data()
{
    QTest::addColumn<QString>("kind"); // where the body goes
    QTest::addColumn<QString>("body"); // "DEEP" stands for arrays nested 100,000 levels
    QTest::newRow("sign-up, anonymous") << "signUp" << R"({"email":"a@b.co","password":DEEP})";
    QTest::newRow("usage event, anonymous") << "track" << R"({"events":DEEP})";
    QTest::newRow("refresh, anonymous") << "refresh" << R"({"grant_type":DEEP})";
    QTest::newRow("document fields") << "patch" << R"({"fields":{"a":DEEP}})";
    QTest::newRow("commit") << "commit" << R"({"writes":DEEP})";
    QTest::newRow("query") << "query" << R"({"structuredQuery":DEEP})";
    QTest::newRow("hosted run") << "run" << R"({"instruction":DEEP,"text":"t"})";
    QTest::newRow("deep objects") << "patch" << QString("{\"fields\":") + QString("{\"a\":").repeated(100000)
                                                + QString("}").repeated(100001);
    // Within what JSON may nest, but deeper than document values may.
    QTest::newRow("values deeper than twenty maps")
        << "patch"
        << QString(R"({"fields":{"a":)") + QString(R"({"mapValue":{"fields":{"a":)").repeated(25)
            + QString(R"({"nullValue":null})") + QString("}}}").repeated(25) + "}}";
}

void TestServerHardening::deepJsonIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, body);
    FakeUpstream upstream;
    restart({"--upstream-url", upstream.url()});
    const Session ann = signUp("ann@example.org");
    const std::map<QString, std::string> paths{
        {"signUp", "/identitytoolkit/v1/accounts:signUp?key=" + m_server->webAPIKey()},
        {"track", "/api/track"},
        {"refresh", "/securetoken/v1/token?key=" + m_server->webAPIKey()},
        {"patch", doc(ann, "/prompts/P")},
        {"commit", m_server->documents() + ":commit"},
        {"query", doc(ann) + ":runQuery"},
        {"run", "/api/run"},
    };
    auto http = m_server->client();
    std::string payload = body.toStdString();
    if (const auto at = payload.find("DEEP"); at != std::string::npos)
        payload.replace(at, 4, nested(100000));
    const httplib::Headers bearer{{"Authorization", "Bearer " + ann.idToken}};
    const auto reply = kind == "patch" ? http->Patch(paths.at(kind), bearer, payload, "application/json")
                                       : http->Post(paths.at(kind), bearer, payload, "application/json");
    QVERIFY2(reply, "the server did not answer");
    QCOMPARE(reply->status, 400);
    QVERIFY(json::parse(reply->body, nullptr, false).is_object());
    QCOMPARE(http->Get("/healthz")->status, 200); // still there
    QCOMPARE(m_server->call("GET", doc(ann, "/prompts/P"), nullptr, ann.idToken).status, 404); // nothing stored
}

void TestServerHardening::bodiesStopAtTheLimitWhateverTheFraming()
{
    restart({"--max-body", "65536"});
    const Session ann = signUp("ann@example.org");
    const std::string big = std::string(48 * 1024, 'x');
    // An anonymous chunked upload is cut off at the chunk that passes the limit, before its end is sent.
    const std::string head = "POST /api/track HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                             "Content-Type: application/json\r\n\r\n";
    auto reply = exchangeRaw(m_server->port(), head + "c000\r\n" + big + "\r\nc000\r\n" + big + "\r\n");
    QCOMPARE(reply.status(), 413);
    QVERIFY(reply.closed);
    // Announced lengths past the limit are refused from the head alone.
    reply = exchangeRaw(m_server->port(), "POST /api/track HTTP/1.1\r\nHost: x\r\nContent-Length: 10000000\r\n\r\n");
    QCOMPARE(reply.status(), 413);
    QVERIFY(reply.closed);

    // A chunked document past the limit is not stored; one within it is.
    const auto patch = [&](const std::string &text) {
        const std::string fields = json{{"fields", {{"t", field("stringValue", text)}}}}.dump();
        return exchangeRaw(m_server->port(), "PATCH " + doc(ann, "/prompts/P") + " HTTP/1.1\r\nHost: x\r\n"
                                                 + "Authorization: Bearer " + ann.idToken + "\r\n"
                                                 + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                                 + chunked(fields, 4));
    };
    QCOMPARE(patch(std::string(100 * 1024, 'y')).status(), 413);
    QCOMPARE(m_server->call("GET", doc(ann, "/prompts/P"), nullptr, ann.idToken).status, 404);
    QCOMPARE(patch("small").status(), 200);
    const auto stored = m_server->call("GET", doc(ann, "/prompts/P"), nullptr, ann.idToken);
    JSON_COMPARE(stored.body["fields"]["t"]["stringValue"], "small");
}

void TestServerHardening::resetEndsEverySession()
{
    FakeUpstream upstream;
    restart({"--upstream-url", upstream.url()});
    const Session old = signUp("ann@example.org");
    const std::string oldKey = connectPhone("ann%40example.org");
    QVERIFY(!oldKey.empty());
    resetPassword("ann@example.org", "new-secret");

    // Everything issued before the reset is refused, wherever it is presented.
    const json run{{"instruction", "i"}, {"text", "t"}};
    QCOMPARE(m_server->call("GET", doc(old), nullptr, old.idToken).status, 401);
    QCOMPARE(m_server->call("POST", "/api/run", run, old.idToken).status, 401);
    QCOMPARE(m_server->call("GET", "/api/shortcut/key", nullptr, old.idToken).status, 401);
    QCOMPARE(m_server->call("POST", "/api/account/delete", json::object(), old.idToken).status, 401);
    QCOMPARE(m_server->call("POST", "/api/shortcut/run", {{"prompt", "x"}, {"text", "t"}}, oldKey).status, 401);
    const auto update
        = m_server->identity("update", {{"idToken", old.idToken}, {"displayName", "Eve"}, {"returnSecureToken", true}});
    QCOMPARE(update.status, 400);
    JSON_COMPARE(errorOf(update), "TOKEN_EXPIRED");
    QVERIFY(!update.body.contains("idToken"));
    JSON_COMPARE(errorOf(m_server->refresh(old.refreshToken)), "INVALID_REFRESH_TOKEN");

    // What is issued after it works at once, in the same second.
    const auto fresh
        = m_server->identity("signInWithPassword", {{"email", "ann@example.org"}, {"password", "new-secret"}});
    QCOMPARE(fresh.status, 200);
    QCOMPARE(m_server->call("GET", doc(old), nullptr, fresh.body["idToken"]).status, 404);
    QCOMPARE(m_server->identity("update", {{"idToken", fresh.body["idToken"]}, {"displayName", "Ann"}}).status, 200);
    QCOMPARE(m_server->refresh(fresh.body["refreshToken"]).status, 200);
    JSON_COMPARE(m_server->call("GET", "/api/shortcut/key", nullptr, fresh.body["idToken"]).body,
                 json({{"exists", false}}));
}

void TestServerHardening::disabledAndDeletedAccountsAreRefusedEverywhere()
{
    const Session ann = signUp("ann@example.org");
    const std::string key = connectPhone("ann%40example.org");
    openStore()->prepare("UPDATE accounts SET disabled = 1 WHERE uid = ?").bind(1, ann.uid).run();
    JSON_COMPARE(errorOf(m_server->identity("update", {{"idToken", ann.idToken}, {"displayName", "X"}})),
                 "USER_DISABLED");
    JSON_COMPARE(errorOf(m_server->refresh(ann.refreshToken)), "USER_DISABLED");
    QCOMPARE(m_server->call("GET", doc(ann), nullptr, ann.idToken).status, 401);
    QCOMPARE(m_server->call("POST", "/api/shortcut/run", {{"prompt", "x"}, {"text", "t"}}, key).status, 401);

    const Session bob = signUp("bob@example.org");
    QCOMPARE(m_server->call("POST", "/api/account/delete", json::object(), bob.idToken).status, 200);
    JSON_COMPARE(errorOf(m_server->identity("update", {{"idToken", bob.idToken}, {"displayName", "X"}})),
                 "USER_NOT_FOUND");
}

void TestServerHardening::slowClientsDoNotHoldWorkers()
{
    restart({"--threads", "2", "--request-timeout", "2", "--max-connections-per-address", "40"});
    // Thirty clients that send half a head and then nothing.
    std::vector<std::unique_ptr<RawSocket>> slow;
    for (int i = 0; i < 30; ++i) {
        slow.push_back(std::make_unique<RawSocket>(m_server->port()));
        slow.back()->send("POST /api/track HTTP/1.1\r\nHost: x\r\n");
    }
    auto http = m_server->client();
    QCOMPARE(http->Get("/healthz")->status, 200);
    // Each is answered 408 and let go once the whole request has had its time.
    for (auto &socket : slow) {
        const RawReply reply = socket->read(8000);
        QCOMPARE(reply.status(), 408);
        QVERIFY(reply.closed);
    }
    slow.clear();

    // One address holds at most its share of connections; the next is turned away at once.
    std::vector<std::unique_ptr<RawSocket>> idle;
    for (int i = 0; i < 40; ++i)
        idle.push_back(std::make_unique<RawSocket>(m_server->port()));
    RawSocket extra(m_server->port());
    const RawReply refused = extra.read(3000);
    QCOMPARE(refused.status(), 429);
    QVERIFY(refused.closed);
    idle.clear();
    QTRY_COMPARE(m_server->client()->Get("/healthz")->status, 200);
}

void TestServerHardening::slowUpstreamDoesNotHoldWorkers()
{
    FakeUpstream upstream;
    upstream.delayMs = 400;
    // One call to the model at a time and eight more queued, on a server of two workers.
    restart({"--upstream-url", upstream.url(), "--threads", "2", "--max-upstream-calls", "1"});
    const Session ann = signUp("ann@example.org");
    std::atomic<int> finished = 0;
    std::vector<ServerProcess::Reply> replies(12);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < replies.size(); ++i)
        runs.emplace_back([&, i] {
            replies[i] = m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", "t"}}, ann.idToken);
            ++finished;
        });
    QTRY_COMPARE(finished.load(), 3); // the three past the backlog are told at once
    // Nine runs wait on the model; the two workers serve everything else meanwhile.
    QCOMPARE(m_server->client()->Get("/healthz")->status, 200);
    QCOMPARE(m_server->call("GET", doc(ann, "/prompts/P"), nullptr, ann.idToken).status, 404);
    QVERIFY(finished.load() < 12);
    for (std::thread &run : runs)
        run.join();
    std::map<int, int> counts;
    for (const auto &reply : replies) {
        ++counts[reply.status];
        if (reply.status == 503)
            JSON_COMPARE(reply.body["message"], "Scrivlo AI is busy right now. Please try again in a moment.");
    }
    QCOMPARE(counts, (std::map<int, int>{{200, 9}, {503, 3}}));
    upstream.delayMs = 0;
    // Runs turned away were not charged.
    JSON_COMPARE(m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", "t"}}, ann.idToken)
                     .body["remaining"],
                 40);
}

void TestServerHardening::parallelWrongPasswordsAreCountedFirst()
{
    signUp("ann@example.org");
    // On PostgreSQL a second server shares the database: the count must hold across processes.
    std::unique_ptr<ServerProcess> second;
    if (!ServerProcess::store.empty()) {
        second = std::make_unique<ServerProcess>(m_dir->path());
        QVERIFY(second->start());
    }
    std::atomic<int> checked = 0, refused = 0;
    std::vector<std::thread> guesses;
    for (int i = 0; i < 30; ++i)
        guesses.emplace_back([&, i] {
            const ServerProcess &server = second && i % 2 ? *second : *m_server;
            const std::string error = errorOf(server.identity(
                "signInWithPassword", {{"email", "ann@example.org"}, {"password", "guess-" + std::to_string(i)}}));
            if (error == "INVALID_LOGIN_CREDENTIALS")
                ++checked;
            else if (error.rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0) == 0)
                ++refused;
        });
    for (std::thread &guess : guesses)
        guess.join();
    QCOMPARE(checked.load(), 10);
    QCOMPARE(refused.load(), 20);
    const auto right = m_server->identity("signInWithPassword", {{"email", "ann@example.org"}, {"password", "secret1"}});
    QVERIFY2(errorOf(right).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0) == 0, errorOf(right).c_str());
}

void TestServerHardening::signUpsAndResetMailsAreLimited()
{
    restart({"--signups-per-hour", "3"});
    for (const char *email : {"a@example.org", "b@example.org", "c@example.org"})
        signUp(email);
    const auto fourth = m_server->identity("signUp", {{"email", "d@example.org"}, {"password", "secret1"}});
    QVERIFY2(errorOf(fourth).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0) == 0, errorOf(fourth).c_str());

    // One account gets a few reset mails an hour, and the answers never tell.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(
            m_server->identity("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "a@example.org"}}).status,
            200);
    QCOMPARE(QDir(m_dir->filePath("outbox")).entryList(QDir::Files).size(), 3);
    // One address asks for a few more, whatever the accounts.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(m_server->identity("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "x@example.org"}})
                     .status,
                 200);
    const auto eleventh
        = m_server->identity("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "y@example.org"}});
    QVERIFY2(errorOf(eleventh).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0) == 0, errorOf(eleventh).c_str());
}

void TestServerHardening::resetFormChecksTheCodeFirst()
{
    // A weak password with a bad code is told about the code: the password was never looked at.
    const auto reply
        = m_server->client()->Post("/reset", "code=not-a-code&password=123", "application/x-www-form-urlencoded");
    QCOMPARE(reply->status, 400);
    QVERIFY(reply->body.find("This link has expired") != std::string::npos);
}

void TestServerHardening::limitsFollowTheClientBehindTrustedProxies_data()
{
    QTest::addColumn<bool>("trusted"); // 127.0.0.1 is a trusted proxy
    QTest::addColumn<QString>("first"); // X-Forwarded-For of the first sign-up
    QTest::addColumn<QString>("second"); // … of the second
    QTest::addColumn<bool>("secondAllowed");
    QTest::newRow("two clients behind the proxy") << true << "203.0.113.1" << "203.0.113.2" << true;
    QTest::newRow("a client naming another before itself")
        << true << "203.0.113.1" << "198.51.100.7, 203.0.113.1" << false;
    QTest::newRow("the same IPv6 client written two ways") << true << "2001:db8::1" << "2001:db8:0:0::1" << false;
    QTest::newRow("a chain of trusted proxies") << true << "203.0.113.1, 127.0.0.1" << "203.0.113.1" << false;
    QTest::newRow("no trusted proxy: the header is ignored") << false << "203.0.113.1" << "203.0.113.2" << false;
}

void TestServerHardening::limitsFollowTheClientBehindTrustedProxies()
{
    QFETCH(bool, trusted);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, secondAllowed);
    restart(QStringList{"--signups-per-hour", "1"} + (trusted ? QStringList{"--trusted-proxy", "127.0.0.1"} : QStringList()));
    const auto signUpFrom = [&](const QString &forwardedFor, const std::string &email) {
        return m_server->client()->Post("/identitytoolkit/v1/accounts:signUp?key=" + m_server->webAPIKey(),
                                        {{"X-Forwarded-For", forwardedFor.toStdString()}},
                                        json{{"email", email}, {"password", "secret1"}}.dump(), "application/json");
    };
    QCOMPARE(signUpFrom(first, "a@example.org")->status, 200);
    const auto reply = signUpFrom(second, "b@example.org");
    QCOMPARE(reply->status == 200, secondAllowed);
}

void TestServerHardening::wrongTypesAreTheCallersMistake_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("body"); // "NAME" stands for a document name of the caller's
    const QString write = R"({"writes":[{"update":{"name":"NAME","fields":{}},%1}]})";
    QTest::newRow("commit: updateMask a string") << "commit" << write.arg(R"("updateMask":"x")");
    QTest::newRow("commit: fieldPaths a string") << "commit" << write.arg(R"("updateMask":{"fieldPaths":"x"})");
    QTest::newRow("commit: transforms a string") << "commit" << write.arg(R"("updateTransforms":"x")");
    QTest::newRow("commit: a transform a string") << "commit" << write.arg(R"("updateTransforms":["x"])");
    QTest::newRow("commit: writes a string") << "commit" << R"({"writes":"x"})";
    QTest::newRow("commit: fields a string") << "commit" << R"({"writes":[{"update":{"name":"NAME","fields":"x"}}]})";
    QTest::newRow("query: a string") << "query" << R"({"structuredQuery":"x"})";
    QTest::newRow("query: from a string") << "query" << R"({"structuredQuery":{"from":"x"}})";
    const QString from = R"({"structuredQuery":{"from":[{"collectionId":"prompts"}],"where":%1}})";
    QTest::newRow("query: where a string") << "query" << from.arg(R"("x")");
    QTest::newRow("query: fieldFilter a string") << "query" << from.arg(R"({"fieldFilter":"x"})");
    QTest::newRow("query: field a string") << "query" << from.arg(R"({"fieldFilter":{"field":"x","op":"EQUAL"}})");
    QTest::newRow("update: returnSecureToken a string") << "update" << R"({"idToken":"TOKEN","returnSecureToken":"yes"})";
    QTest::newRow("update: displayName a number") << "update" << R"({"idToken":"TOKEN","displayName":5})";
    QTest::newRow("sign-up: email a number") << "signUp" << R"({"email":5,"password":"secret1"})";
    QTest::newRow("run: text a number") << "run" << R"({"instruction":"i","text":5})";
    QTest::newRow("track: events a string") << "track" << R"({"events":"x"})";
}

void TestServerHardening::wrongTypesAreTheCallersMistake()
{
    QFETCH(QString, kind);
    QFETCH(QString, body);
    FakeUpstream upstream;
    restart({"--upstream-url", upstream.url()});
    const Session ann = signUp("ann@example.org");
    std::string payload = body.toStdString();
    for (const auto &[placeholder, value] : {std::pair<std::string, std::string>{"NAME", name(ann, "/prompts/P")},
                                             {"TOKEN", ann.idToken}})
        if (const auto at = payload.find(placeholder); at != std::string::npos)
            payload.replace(at, placeholder.size(), value);
    const std::map<QString, std::string> paths{
        {"commit", m_server->documents() + ":commit"},
        {"query", doc(ann) + ":runQuery"},
        {"update", "/identitytoolkit/v1/accounts:update?key=" + m_server->webAPIKey()},
        {"signUp", "/identitytoolkit/v1/accounts:signUp?key=" + m_server->webAPIKey()},
        {"run", "/api/run"},
        {"track", "/api/track"},
    };
    const auto reply = m_server->client()->Post(paths.at(kind), {{"Authorization", "Bearer " + ann.idToken}}, payload,
                                                "application/json");
    QCOMPARE(reply->status, 400);
    const json answer = json::parse(reply->body, nullptr, false);
    const std::string message = answer.value("error", json::object()).value("message", "");
    QVERIFY2(!message.empty() && message != "Internal error.", reply->body.c_str());
}

void TestServerHardening::ambiguousFramingIsRefused_data()
{
    QTest::addColumn<QString>("head"); // up to and with the blank line
    QTest::addColumn<QString>("rest"); // what follows it
    QTest::addColumn<int>("status");
    const QString post = "POST /api/track HTTP/1.1\r\nHost: x\r\n";
    const QString smuggled = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    QTest::newRow("length and chunked") << post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
                                        << "0\r\n\r\n" + smuggled << 400;
    QTest::newRow("two different lengths") << post + "Content-Length: 5\r\nContent-Length: 40\r\n\r\n"
                                           << "{}   " + smuggled << 400;
    QTest::newRow("a length list") << post + "Content-Length: 5, 40\r\n\r\n" << "{}   " + smuggled << 400;
    QTest::newRow("a signed length") << post + "Content-Length: +5\r\n\r\n" << "{}   " + smuggled << 400;
    QTest::newRow("chunked twice") << post + "Transfer-Encoding: chunked, chunked\r\n\r\n" << "0\r\n\r\n" << 400;
    QTest::newRow("chunked in two headers") << post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n"
                                            << "0\r\n\r\n" << 400;
    QTest::newRow("another coding first") << post + "Transfer-Encoding: gzip, chunked\r\n\r\n" << "0\r\n\r\n" << 400;
    QTest::newRow("a misspelt coding") << post + "Transfer-Encoding: xchunked\r\n\r\n" << "0\r\n\r\n" << 400;
    QTest::newRow("a coding with a parameter") << post + "Transfer-Encoding: chunked;x=1\r\n\r\n" << "0\r\n\r\n" << 400;
    QTest::newRow("chunked over HTTP/1.0") << "POST /api/track HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           << "0\r\n\r\n" << 400;
    QTest::newRow("space before the colon") << post + "Transfer-Encoding : chunked\r\n\r\n" << "0\r\n\r\n" << 400;
    QTest::newRow("a folded line") << post + "Content-Type: application/json\r\n  ; charset=utf-8\r\n\r\n" << "" << 400;
    QTest::newRow("a bare line feed") << "GET /healthz HTTP/1.1\nHost: x\r\n\r\n" << "" << 400;
    QTest::newRow("a bad chunk size") << post + "Transfer-Encoding: chunked\r\n\r\n" << "zz\r\n{}\r\n0\r\n\r\n" << 400;
    QTest::newRow("a chunk longer than it said") << post + "Transfer-Encoding: chunked\r\n\r\n"
                                                 << "2\r\n{}}\r\n0\r\n\r\n" + smuggled << 400;
    QTest::newRow("two Host headers") << "GET /healthz HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n" << "" << 400;
    QTest::newRow("an absolute target") << "GET http://x/healthz HTTP/1.1\r\nHost: x\r\n\r\n" << "" << 400;
    QTest::newRow("HTTP/2 in text") << "GET /healthz HTTP/2.0\r\nHost: x\r\n\r\n" << "" << 505;
}

void TestServerHardening::ambiguousFramingIsRefused()
{
    QFETCH(QString, head);
    QFETCH(QString, rest);
    QFETCH(int, status);
    const RawReply reply = exchangeRaw(m_server->port(), (head + rest).toStdString());
    QCOMPARE(statuses(reply.bytes), std::vector<int>{status}); // and nothing smuggled behind it is answered
    QVERIFY(reply.closed);
    QVERIFY(reply.bytes.find("Connection: close") != std::string::npos);
    QCOMPARE(m_server->client()->Get("/healthz")->status, 200);
}

void TestServerHardening::pipelinedRequestsAreAnsweredInOrder()
{
    const std::string requests = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
                                 "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n"
                                 "POST /api/track HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}"
                                 "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const RawReply reply = exchangeRaw(m_server->port(), requests);
    QCOMPARE(statuses(reply.bytes), (std::vector<int>{200, 404, 400, 200}));
    QVERIFY(reply.closed);
    // Every answer, errors included, is to be read as its declared type only.
    QVERIFY(reply.bytes.find("X-Content-Type-Options: nosniff") != std::string::npos);
    const RawReply error = exchangeRaw(m_server->port(), "GET /%3Cscript%3E HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QCOMPARE(error.status(), 404);
    QVERIFY(error.bytes.find("X-Content-Type-Options: nosniff") != std::string::npos);
    QVERIFY(error.bytes.find("Content-Type: application/json") != std::string::npos);
}

void TestServerHardening::shortcutRunSkipsPromptsOfOtherShapes()
{
    FakeUpstream upstream;
    restart({"--upstream-url", upstream.url()});
    const Session ann = signUp("ann@example.org");
    const QList<std::pair<std::string, json>> prompts{
        {"A-1", {{"title", field("stringValue", "Mine")}, {"instruction", field("stringValue", "Do mine.")}}},
        {"B-1", {{"title", field("integerValue", "5")}}},
        {"C-1", json::object()},
        {"D-1",
         {{"title", field("stringValue", "Fix grammar")},
          {"instruction", field("stringValue", "Fix the grammar.")},
          {"templateKey", field("stringValue", "grammar")}}},
    };
    for (const auto &[id, fields] : prompts)
        QCOMPARE(m_server->call("PATCH", doc(ann, "/prompts/" + id), {{"fields", fields}}, ann.idToken).status, 200);
    const std::string key = connectPhone("ann%40example.org");
    for (const char *prompt : {"grammar", "mine"}) {
        const auto reply = m_server->call("POST", "/api/shortcut/run", {{"prompt", prompt}, {"text", "t"}}, key);
        QVERIFY2(reply.status == 200, reply.body.dump().c_str());
    }
}

void TestServerHardening::malformedUpstreamAnswerCostsNothing()
{
    FakeUpstream upstream;
    restart({"--upstream-url", upstream.url()});
    const Session ann = signUp("ann@example.org");
    upstream.malformed = true;
    const auto failed = m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", "t"}}, ann.idToken);
    QCOMPARE(failed.status, 503);
    JSON_COMPARE(failed.body["message"], "Scrivlo AI is unavailable right now. Please try again.");
    upstream.malformed = false;
    JSON_COMPARE(
        m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", "t"}}, ann.idToken).body["remaining"], 49);
}

void TestServerHardening::deletionDuringARunLeavesNothing()
{
    FakeUpstream upstream;
    upstream.delayMs = 1500;
    restart({"--upstream-url", upstream.url()});
    const Session ann = signUp("ann@example.org");
    std::thread run([&] { m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", "t"}}, ann.idToken); });
    QTRY_COMPARE(upstream.requests.load(), 1);
    QCOMPARE(m_server->call("POST", "/api/account/delete", json::object(), ann.idToken).status, 200);
    run.join();
    auto db = openStore();
    const std::string prefix = "users/" + ann.uid;
    auto documents = db->prepare("SELECT count(*) FROM documents WHERE substr(path, 1, ?) = ?");
    documents.bind(1, int64_t(prefix.size())).bind(2, prefix);
    QVERIFY(documents.step());
    QCOMPARE(documents.integer(0), 0);
    auto usage = db->prepare("SELECT count(*) FROM usage_days WHERE uid = ?");
    usage.bind(1, ann.uid);
    QVERIFY(usage.step());
    QCOMPARE(usage.integer(0), 0);
}

void TestServerHardening::pagesRefuseFramingAndCrossSitePosts()
{
    signUp("ann@example.org");
    auto http = m_server->client();
    for (const char *page : {"/iphone", "/reset?code=nothing"}) {
        const auto reply = http->Get(page);
        QCOMPARE(reply->get_header_value("X-Frame-Options"), "DENY");
        QVERIFY(reply->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'") != std::string::npos);
    }
    const std::string form = "email=ann%40example.org&password=wrong-one";
    const std::string self = "http://127.0.0.1:" + std::to_string(m_server->port());
    const QList<std::tuple<std::string, httplib::Headers, int>> posts{
        {"/iphone", {{"Origin", "https://evil.example"}}, 403},
        {"/iphone", {{"Origin", "null"}}, 403},
        {"/iphone", {{"Sec-Fetch-Site", "cross-site"}}, 403},
        {"/reset", {{"Origin", "https://evil.example"}}, 403},
        {"/iphone", {{"Origin", self}, {"Sec-Fetch-Site", "same-origin"}}, 400}, // its own page: the form is read
        {"/iphone", {}, 400}, // no browser at all
    };
    for (const auto &[path, headers, status] : posts)
        QCOMPARE(http->Post(path, headers, form, "application/x-www-form-urlencoded")->status, status);
}

void TestServerHardening::timestampsMustBeRealInstants_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "2026-03-07T10:00:00Z" << true;
    QTest::newRow("fraction and offset") << "2026-03-07T10:00:00.123456789+05:30" << true;
    QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << true;
    QTest::newRow("the last instant") << "9999-12-31T23:59:59.999999999Z" << true;
    QTest::newRow("the first instant") << "0001-01-01T00:00:00Z" << true;
    QTest::newRow("no leap day") << "2026-02-29T00:00:00Z" << false;
    QTest::newRow("31 April") << "2026-04-31T00:00:00Z" << false;
    QTest::newRow("month 13") << "2026-13-01T00:00:00Z" << false;
    QTest::newRow("day 0") << "2026-01-00T00:00:00Z" << false;
    QTest::newRow("hour 24") << "2026-01-01T24:00:00Z" << false;
    QTest::newRow("minute 60") << "2026-01-01T23:60:00Z" << false;
    QTest::newRow("second 60") << "2026-01-01T23:59:60Z" << false;
    QTest::newRow("year 0") << "0000-06-01T00:00:00Z" << false;
    QTest::newRow("offset hour 24") << "2026-01-01T00:00:00+24:00" << false;
    QTest::newRow("past year 9999 in UTC") << "9999-12-31T23:30:00-01:00" << false;
    QTest::newRow("before year 1 in UTC") << "0001-01-01T00:30:00+01:00" << false;
    QTest::newRow("no zone") << "2026-01-01T00:00:00" << false;
}

void TestServerHardening::timestampsMustBeRealInstants()
{
    QFETCH(QString, value);
    QFETCH(bool, valid);
    const Session ann = signUp("ann@example.org");
    const auto reply = m_server->call(
        "PATCH", doc(ann, "/prompts/T"), {{"fields", {{"when", field("timestampValue", value.toStdString())}}}},
        ann.idToken);
    QCOMPARE(reply.status, valid ? 200 : 400);
}

void TestServerHardening::healthFollowsTheDatabase()
{
    if (!ServerProcess::store.empty())
        QSKIP("runs once, on a PostgreSQL of its own");
    auto cluster = std::make_unique<PostgresCluster>();
    if (cluster->connection().empty())
        QSKIP("PostgreSQL could not be started");
    m_server.reset();
    m_server = std::make_unique<ServerProcess>(m_dir->path(),
                                               QStringList{"--database", QString::fromStdString(cluster->connection())});
    QVERIFY(m_server->start());
    QCOMPARE(m_server->call("GET", "/healthz").status, 200);

    cluster.reset(); // the database goes away under the running server
    const auto reply = m_server->call("GET", "/healthz");
    QCOMPARE(reply.status, 503);
    JSON_COMPARE(reply.body["status"], "unavailable");
}

// The whole suite runs twice: on SQLite, then on a throwaway PostgreSQL cluster.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestServerHardening test;
    return runOnBothStores(test, argc, argv);
}
#include "tst_server_hardening.moc"
