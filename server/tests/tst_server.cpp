#include "crypto.h"
#include "database.h"
#include "serverprocess.h"
#include "testsupport.h"
#include "tokens.h"

#include <QCoreApplication>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

// A minimal SMTP relay on loopback that keeps every message it is given.
class SmtpSink : public QObject
{
public:
    SmtpSink()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            socket->write("220 sink ready\r\n");
            auto inData = std::make_shared<bool>(false);
            auto data = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, inData, data] {
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine();
                    if (*inData) {
                        if (line == ".\r\n") {
                            *inData = false;
                            messages.append(*data);
                            socket->write("250 queued\r\n");
                        } else {
                            data->append(line);
                        }
                    } else if (line.startsWith("DATA")) {
                        *inData = true;
                        socket->write("354 go ahead\r\n");
                    } else if (line.startsWith("QUIT")) {
                        socket->write("221 bye\r\n");
                        socket->disconnectFromHost();
                    } else {
                        socket->write("250 ok\r\n");
                    }
                }
            });
        });
    }
    [[nodiscard]] QString url() const { return QStringLiteral("smtp://127.0.0.1:%1").arg(m_server.serverPort()); }

    QList<QByteArray> messages;

private:
    QTcpServer m_server;
};

} // namespace

// scrivlo-server over real HTTP on loopback: identity, secure token and documents, as the app speaks them.
class TestServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void signUpAndSignIn();
    void identityErrors_data();
    void identityErrors();
    void updatesDisplayName();
    void passwordResetLinkIsSingleUseAndEndsSessions();
    void resetMailGoesThroughTheRelay();
    void refreshTokensLastUntilTheSessionEnds();
    void concurrentRefreshesOfOneSessionSucceed();
    void sessionsEndBySignOutPasswordAndDeletion();
    void expiredAndForgedIdTokensAreRefused();
    void documentsRoundTrip();
    void accountsAreIsolated();
    void hostedCountersAreReadOnly();
    void concurrentIncrementsAreNotLost();
    void listsInPagesOf300();
    void queryFiltersByString();
    void pathEscapesAreRefused_data();
    void pathEscapesAreRefused();
    void badRequests();
    void signInIsRateLimited();
    void dataSurvivesRestartAndKill();
    void hostedRunsSpendTheAllowance();
    void allowanceHoldsUnderConcurrentRuns();
    void hostedRunRefusals();
    void discoversALocalModel_data();
    void metricsCountWithoutNamingAnyone();
    void discoversALocalModel();
    void trackKeepsOnlyKnownFields();
    void accountDeletionLeavesNothing();
    void shortcutKeysCanBeRevoked();
    void phoneLinkRunsPromptsWithItsKey();

private:
    Session signUp(const std::string &email, const std::string &password = "secret1");
    [[nodiscard]] std::unique_ptr<Database> openStore() const
    {
        return Database::open(ServerProcess::store.empty() ? m_dir->filePath("scrivlo.db").toStdString()
                                                           : ServerProcess::store);
    }
    std::string doc(const Session &session, const std::string &rest = {}) const
    {
        return m_server->documents() + "/users/" + session.uid + rest;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ServerProcess> m_server;
};

void TestServer::initTestCase()
{
    QVERIFY(crypto::init());
}

void TestServer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    if (!ServerProcess::store.empty()) // every test starts from an empty database
        openStore()->exec("DROP SCHEMA public CASCADE; CREATE SCHEMA public;");
    m_server = std::make_unique<ServerProcess>(m_dir->path());
    QVERIFY(m_server->start());
}

void TestServer::cleanup()
{
    m_server.reset();
}

Session TestServer::signUp(const std::string &email, const std::string &password)
{
    const auto reply
        = m_server->identity("signUp", {{"email", email}, {"password", password}, {"returnSecureToken", true}});
    if (reply.status != 200)
        qFatal("sign-up failed: %s", reply.body.dump().c_str());
    return {reply.body["localId"], reply.body["idToken"], reply.body["refreshToken"]};
}

void TestServer::signUpAndSignIn()
{
    const auto up = m_server->identity(
        "signUp", {{"email", "Ann@Example.org"}, {"password", "secret1"}, {"returnSecureToken", true}});
    QCOMPARE(up.status, 200);
    JSON_COMPARE(up.body["kind"], "identitytoolkit#SignupNewUserResponse");
    JSON_COMPARE(up.body["expiresIn"], "3600");
    const std::string uid = up.body["localId"];
    QCOMPARE(uid.size(), size_t(28));
    QVERIFY(std::all_of(uid.begin(), uid.end(), [](unsigned char c) { return std::isalnum(c); }));

    // Addresses compare without regard to case.
    const auto in = m_server->identity(
        "signInWithPassword", {{"email", "ann@example.org"}, {"password", "secret1"}, {"returnSecureToken", true}});
    QCOMPARE(in.status, 200);
    JSON_COMPARE(in.body["localId"], uid);
    JSON_COMPARE(in.body["email"], "Ann@Example.org");
    JSON_COMPARE(in.body["displayName"], "");
    QVERIFY(in.body["idToken"].is_string() && in.body["refreshToken"].is_string());
    JSON_COMPARE(m_server->call("GET", m_server->documents() + "/users/" + uid, nullptr, in.body["idToken"]).status,
                 404);
}

void TestServer::identityErrors_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("existing email") << "signUp"
                                    << R"({"email":"taken@example.org","password":"secret1"})"
                                    << "EMAIL_EXISTS";
    QTest::newRow("existing email, other case") << "signUp"
                                                << R"({"email":"TAKEN@example.org","password":"secret1"})"
                                                << "EMAIL_EXISTS";
    QTest::newRow("weak password") << "signUp"
                                   << R"({"email":"new@example.org","password":"12345"})"
                                   << "WEAK_PASSWORD : Password should be at least 6 characters";
    QTest::newRow("invalid email") << "signUp"
                                   << R"({"email":"not an address","password":"secret1"})"
                                   << "INVALID_EMAIL";
    QTest::newRow("missing email") << "signUp"
                                   << R"({"password":"secret1"})"
                                   << "MISSING_EMAIL";
    QTest::newRow("missing password") << "signUp"
                                      << R"({"email":"new@example.org"})"
                                      << "MISSING_PASSWORD";
    QTest::newRow("wrong password") << "signInWithPassword"
                                    << R"({"email":"taken@example.org","password":"wrong!!"})"
                                    << "INVALID_LOGIN_CREDENTIALS";
    QTest::newRow("unknown account") << "signInWithPassword"
                                     << R"({"email":"nobody@example.org","password":"secret1"})"
                                     << "INVALID_LOGIN_CREDENTIALS";
    QTest::newRow("update with a bad token") << "update"
                                             << R"({"idToken":"a.b.c","displayName":"X"})"
                                             << "INVALID_ID_TOKEN";
    QTest::newRow("reset of an unknown type") << "sendOobCode"
                                              << R"({"requestType":"VERIFY_EMAIL","email":"a@b.co"})"
                                              << "INVALID_REQ_TYPE : Only PASSWORD_RESET is supported.";
    QTest::newRow("not an object") << "signUp"
                                   << "[1,2]"
                                   << "Invalid JSON payload received. Expected an object.";
}

void TestServer::identityErrors()
{
    QFETCH(QString, method);
    QFETCH(QString, body);
    QFETCH(QString, message);
    signUp("taken@example.org");
    const auto reply = m_server->identity(method.toStdString(), json::parse(body.toStdString()));
    QCOMPARE(reply.status, 400);
    JSON_COMPARE(errorOf(reply), message.toStdString());
    JSON_COMPARE(reply.body["error"]["code"], 400);

    const auto keyless = m_server->call("POST", "/identitytoolkit/v1/accounts:" + method.toStdString() + "?key=wrong",
                                        json::parse(body.toStdString()));
    QCOMPARE(keyless.status, 400);
    JSON_COMPARE(errorOf(keyless), "API key not valid. Please pass a valid API key.");
}

void TestServer::updatesDisplayName()
{
    const Session ann = signUp("ann@example.org");
    const auto reply = m_server->identity(
        "update", {{"idToken", ann.idToken}, {"displayName", "Ann Lee"}, {"returnSecureToken", false}});
    QCOMPARE(reply.status, 200);
    JSON_COMPARE(reply.body["displayName"], "Ann Lee");
    QVERIFY(!reply.body.contains("idToken"));
    const auto in = m_server->identity("signInWithPassword", {{"email", "ann@example.org"}, {"password", "secret1"}});
    JSON_COMPARE(in.body["displayName"], "Ann Lee");
}

void TestServer::passwordResetLinkIsSingleUseAndEndsSessions()
{
    const Session ann = signUp("ann@example.org");
    const json known{{"requestType", "PASSWORD_RESET"}, {"email", "ann@example.org"}};
    const json unknown{{"requestType", "PASSWORD_RESET"}, {"email", "ghost@example.org"}};
    const auto first = m_server->identity("sendOobCode", known);
    const auto second = m_server->identity("sendOobCode", unknown);
    QCOMPARE(first.status, 200);
    QCOMPARE(second.status, 200);
    JSON_COMPARE(first.body.size(), second.body.size()); // nothing tells the two apart

    const QStringList mails = QDir(m_dir->filePath("outbox")).entryList(QDir::Files);
    QCOMPARE(mails.size(), 1);
    QCOMPARE(QFile(m_dir->filePath("outbox/" + mails.first())).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());
    std::ifstream mail(m_dir->filePath("outbox/" + mails.first()).toStdString());
    const std::string text((std::istreambuf_iterator<char>(mail)), {});
    QVERIFY(text.find("To: ann@example.org") != std::string::npos);
    const auto at = text.find("/reset?code=");
    QVERIFY(at != std::string::npos);
    const std::string code = text.substr(at + 12, text.find_first_of("\r\n", at) - at - 12);

    auto http = m_server->client();
    auto form = http->Get("/reset?code=" + code);
    QCOMPARE(form->status, 200);
    QVERIFY(form->body.find("name=\"password\"") != std::string::npos);
    QCOMPARE(http->Post("/reset", "code=" + code + "&password=123", "application/x-www-form-urlencoded")->status, 400);
    QCOMPARE(http->Post("/reset", "code=" + code + "&password=new-secret", "application/x-www-form-urlencoded")->status,
             200);
    QCOMPARE(http->Post("/reset", "code=" + code + "&password=again-1", "application/x-www-form-urlencoded")->status,
             400);
    QCOMPARE(http->Get("/reset?code=" + code)->status, 400);

    JSON_COMPARE(errorOf(m_server->refresh(ann.refreshToken)), "INVALID_REFRESH_TOKEN");
    QCOMPARE(m_server->identity("signInWithPassword", {{"email", "ann@example.org"}, {"password", "secret1"}}).status,
             400);
    QCOMPARE(
        m_server->identity("signInWithPassword", {{"email", "ann@example.org"}, {"password", "new-secret"}}).status,
        200);
}

void TestServer::resetMailGoesThroughTheRelay()
{
    SmtpSink sink;
    m_server = std::make_unique<ServerProcess>(m_dir->path(), QStringList{"--smtp-url", sink.url()});
    QVERIFY(m_server->start());
    signUp("ann@example.org");
    QCOMPARE(
        m_server->identity("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "ann@example.org"}}).status,
        200);
    QTRY_COMPARE(sink.messages.size(), 1);
    QVERIFY(sink.messages.first().contains("To: ann@example.org"));
    QVERIFY(sink.messages.first().contains("/reset?code="));
    QVERIFY(!QDir(m_dir->filePath("outbox")).exists());

    // A relay that cannot be reached loses nothing: the mail waits in the outbox.
    m_server = std::make_unique<ServerProcess>(m_dir->path(), QStringList{"--smtp-url", "smtp://127.0.0.1:1"});
    QVERIFY(m_server->start());
    m_server->identity("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "ann@example.org"}});
    QTRY_COMPARE(QDir(m_dir->filePath("outbox")).entryList(QDir::Files).size(), 1);
}

// A refresh token is not spent by use: an answer lost on its way back costs the client nothing.
void TestServer::refreshTokensLastUntilTheSessionEnds()
{
    const Session ann = signUp("ann@example.org");
    const auto first = m_server->refresh(ann.refreshToken);
    QCOMPARE(first.status, 200);
    JSON_COMPARE(first.body["user_id"], ann.uid);
    JSON_COMPARE(first.body["expires_in"], "3600");
    QVERIFY(first.body["id_token"].is_string());
    JSON_COMPARE(first.body["refresh_token"], ann.refreshToken);

    const auto second = m_server->refresh(ann.refreshToken); // as after a lost answer
    QCOMPARE(second.status, 200);
    JSON_COMPARE(m_server->call("GET", doc(ann), nullptr, second.body["id_token"]).status, 404); // a usable token

    // An expired refresh token says so, and is gone.
    auto db = openStore();
    db->prepare("UPDATE refresh_tokens SET expires_at = 1").run();
    JSON_COMPARE(errorOf(m_server->refresh(ann.refreshToken)), "TOKEN_EXPIRED");
    JSON_COMPARE(errorOf(m_server->refresh(ann.refreshToken)), "INVALID_REFRESH_TOKEN");
    JSON_COMPARE(errorOf(m_server->refresh("")), "MISSING_REFRESH_TOKEN");
}

// Two commands of one account refreshing at the same moment, many times over: every one gets a token.
void TestServer::concurrentRefreshesOfOneSessionSucceed()
{
    const Session ann = signUp("ann@example.org");
    std::atomic<int> succeeded = 0;
    std::vector<std::thread> callers;
    for (int i = 0; i < 40; ++i)
        callers.emplace_back([&] {
            const auto reply = m_server->refresh(ann.refreshToken);
            if (reply.status == 200 && reply.body["refresh_token"] == ann.refreshToken)
                ++succeeded;
            else
                qWarning("refresh failed: %d %s", reply.status, reply.body.dump().c_str());
        });
    for (std::thread &caller : callers)
        caller.join();
    QCOMPARE(succeeded.load(), 40);
}

// What ends a session: signing out ends that one, a new password (changed or reset) and deleting the account
// end all of them.
void TestServer::sessionsEndBySignOutPasswordAndDeletion()
{
    const Session ann = signUp("ann@example.org");
    const auto other = m_server->identity(
        "signInWithPassword", {{"email", "ann@example.org"}, {"password", "secret1"}, {"returnSecureToken", true}});
    QCOMPARE(other.status, 200);

    // Sign-out: that session only, and twice is no error.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(m_server->identity("signOut", {{"refreshToken", ann.refreshToken}}).status, 200);
    JSON_COMPARE(errorOf(m_server->refresh(ann.refreshToken)), "INVALID_REFRESH_TOKEN");
    QCOMPARE(m_server->refresh(other.body["refreshToken"]).status, 200);
    JSON_COMPARE(errorOf(m_server->identity("signOut", json::object())), "MISSING_REFRESH_TOKEN");

    // A password change needs a good one and keeps the changing session in a new one; every other ends.
    const auto third = m_server->identity(
        "signInWithPassword", {{"email", "ann@example.org"}, {"password", "secret1"}, {"returnSecureToken", true}});
    JSON_COMPARE(errorOf(m_server->identity("update", {{"idToken", other.body["idToken"]}, {"password", "123"}})),
                 "WEAK_PASSWORD : Password should be at least 6 characters");
    QCOMPARE(m_server->refresh(other.body["refreshToken"]).status, 200);
    const auto changed = m_server->identity(
        "update", {{"idToken", other.body["idToken"]}, {"password", "secret-2"}, {"returnSecureToken", true}});
    QCOMPARE(changed.status, 200);
    JSON_COMPARE(errorOf(m_server->refresh(other.body["refreshToken"])), "INVALID_REFRESH_TOKEN");
    JSON_COMPARE(errorOf(m_server->refresh(third.body["refreshToken"])), "INVALID_REFRESH_TOKEN");
    QCOMPARE(m_server->call("GET", doc(ann), nullptr, third.body["idToken"]).status, 401);
    QCOMPARE(m_server->refresh(changed.body["refreshToken"]).status, 200);
    QCOMPARE(m_server->call("GET", doc(ann), nullptr, changed.body["idToken"]).status, 404);
    QCOMPARE(m_server->identity("signInWithPassword", {{"email", "ann@example.org"}, {"password", "secret1"}}).status,
             400);

    // Deletion (the reset is in passwordResetLinkIsSingleUseAndEndsSessions).
    QCOMPARE(m_server->call("POST", "/api/account/delete", json::object(), changed.body["idToken"]).status, 200);
    JSON_COMPARE(errorOf(m_server->refresh(changed.body["refreshToken"])), "INVALID_REFRESH_TOKEN");
}

void TestServer::expiredAndForgedIdTokensAreRefused()
{
    const Session ann = signUp("ann@example.org");
    std::ifstream keyFile(m_dir->filePath("signing.key").toStdString());
    std::string key;
    keyFile >> key;
    const int64_t now = std::time(nullptr);
    const TokenSigner signer(key, "test-project");
    const TokenSigner forger("not-the-key", "test-project");
    const TokenSigner otherProject(key, "other-project");

    QCOMPARE(m_server->call("GET", doc(ann), nullptr, signer.issue(ann.uid, "", now)).status, 404);
    for (const std::string &token :
         {signer.issue(ann.uid, "", now - 2 * TokenSigner::lifetime), forger.issue(ann.uid, "", now),
          otherProject.issue(ann.uid, "", now), std::string("garbage"), std::string()}) {
        const auto reply = m_server->call("GET", doc(ann), nullptr, token);
        QCOMPARE(reply.status, 401);
        JSON_COMPARE(reply.body["error"]["status"], "UNAUTHENTICATED");
    }
}

void TestServer::documentsRoundTrip()
{
    const Session ann = signUp("ann@example.org");
    const json fields{
        {"name", field("stringValue", "Ann")},
        {"count", field("integerValue", 9007199254740993LL)},
        {"ratio", field("doubleValue", 0.5)},
        {"on", field("booleanValue", true)},
        {"when", field("timestampValue", "2026-03-07T10:00:00Z")},
        {"none", field("nullValue", nullptr)},
        {"list",
         field("arrayValue",
               {{"values", json::array({field("stringValue", "a"), field("arrayValue", json::object())})}})},
        {"map", field("mapValue", {{"fields", {{"k", field("integerValue", "-7")}}}})}};
    auto put = m_server->call("PATCH", doc(ann, "/prompts/P-1"), {{"fields", fields}}, ann.idToken);
    QCOMPARE(put.status, 200);
    JSON_COMPARE(put.body["fields"]["count"]["integerValue"], "9007199254740993"); // integers travel as text
    QVERIFY(put.body["createTime"].is_string() && put.body["updateTime"].is_string());
    JSON_COMPARE(put.body["name"],
                 "projects/test-project/databases/(default)/documents/users/" + ann.uid + "/prompts/P-1");

    const auto got = m_server->call("GET", doc(ann, "/prompts/P-1"), nullptr, ann.idToken);
    QCOMPARE(got.status, 200);
    JSON_COMPARE(got.body["fields"], put.body["fields"]);

    // A masked write changes only the masked fields; a masked field missing from the body is removed.
    const auto merged
        = m_server->call("PATCH", doc(ann, "/prompts/P-1?updateMask.fieldPaths=name&updateMask.fieldPaths=on"),
                         {{"fields", {{"name", field("stringValue", "Bea")}}}}, ann.idToken);
    JSON_COMPARE(merged.body["fields"]["name"]["stringValue"], "Bea");
    QVERIFY(!merged.body["fields"].contains("on"));
    JSON_COMPARE(merged.body["fields"]["count"], field("integerValue", "9007199254740993"));
    JSON_COMPARE(merged.body["createTime"], put.body["createTime"]);

    // Without a mask the document is replaced whole.
    const auto replaced = m_server->call("PATCH", doc(ann, "/prompts/P-1"),
                                         {{"fields", {{"x", field("stringValue", "y")}}}}, ann.idToken);
    JSON_COMPARE(replaced.body["fields"].size(), size_t(1));

    QCOMPARE(m_server->call("DELETE", doc(ann, "/prompts/P-1"), nullptr, ann.idToken).status, 200);
    QCOMPARE(m_server->call("DELETE", doc(ann, "/prompts/P-1"), nullptr, ann.idToken).status, 200); // already gone
    const auto missing = m_server->call("GET", doc(ann, "/prompts/P-1"), nullptr, ann.idToken);
    QCOMPARE(missing.status, 404);
    JSON_COMPARE(missing.body["error"]["status"], "NOT_FOUND");

    const auto bad = m_server->call("PATCH", doc(ann, "/prompts/P-2"),
                                    {{"fields", {{"n", field("integerValue", "12abc")}}}}, ann.idToken);
    QCOMPARE(bad.status, 400);
}

void TestServer::accountsAreIsolated()
{
    const Session ann = signUp("ann@example.org");
    const Session bob = signUp("bob@example.org");
    QCOMPARE(m_server->call("PATCH", doc(ann, "/prompts/P"), {{"fields", json::object()}}, ann.idToken).status, 200);

    const std::string byok
        = "projects/test-project/databases/(default)/documents/users/" + ann.uid + "/byok/2026-01-01";
    const json commit{{"writes",
                       {{{"update", {{"name", byok}, {"fields", json::object()}}},
                         {"updateTransforms", {{{"fieldPath", "runs"}, {"increment", field("integerValue", "1")}}}}}}}};
    const json query{{"structuredQuery", {{"from", {{{"collectionId", "prompts"}}}}}}};
    const QList<std::tuple<std::string, std::string, json>> attempts{
        {"GET", doc(ann), nullptr},
        {"GET", doc(ann, "/prompts"), nullptr},
        {"GET", doc(ann, "/prompts/P"), nullptr},
        {"PATCH", doc(ann, "/prompts/P"), {{"fields", json::object()}}},
        {"DELETE", doc(ann, "/prompts/P"), nullptr},
        {"POST", m_server->documents() + ":commit", commit},
        {"POST", doc(ann) + ":runQuery", query},
        {"GET", m_server->documents() + "/users", nullptr},
        {"GET", m_server->documents(), nullptr},
    };
    for (const auto &[method, path, body] : attempts) {
        const auto reply = m_server->call(method, path, body, bob.idToken);
        QVERIFY2(reply.status == 403, (method + " " + path + " gave " + std::to_string(reply.status)).c_str());
        JSON_COMPARE(reply.body["error"]["status"], "PERMISSION_DENIED");
    }
    QCOMPARE(m_server->call("GET", doc(ann, "/prompts/P"), nullptr, ann.idToken).status, 200);
    QCOMPARE(m_server->call("GET", doc(ann, "/prompts/P")).status, 401);
}

void TestServer::hostedCountersAreReadOnly()
{
    const Session ann = signUp("ann@example.org");
    QCOMPARE(m_server->call("PATCH", doc(ann, "/daily/2026-01-01"), {{"fields", json::object()}}, ann.idToken).status,
             403);
    QCOMPARE(m_server->call("DELETE", doc(ann, "/daily/2026-01-01"), nullptr, ann.idToken).status, 403);
    QCOMPARE(m_server->call("GET", doc(ann, "/daily"), nullptr, ann.idToken).status, 200);
    const json query{{"structuredQuery", {{"from", {{{"collectionId", "daily"}}}}}}};
    const auto reply = m_server->call("POST", doc(ann) + ":runQuery", query, ann.idToken);
    QCOMPARE(reply.status, 200);
    JSON_COMPARE(reply.body.size(), size_t(1));
    QVERIFY(!reply.body[0].contains("document")); // nothing yet, only the read time
}

void TestServer::concurrentIncrementsAreNotLost()
{
    const Session ann = signUp("ann@example.org");
    const std::string name
        = "projects/test-project/databases/(default)/documents/users/" + ann.uid + "/byok/2026-12-12";
    const json commit{{"writes",
                       {{{"update", {{"name", name}, {"fields", {{"date", field("stringValue", "2026-12-12")}}}}},
                         {"updateMask", {{"fieldPaths", {"date"}}}},
                         {"updateTransforms",
                          {{{"fieldPath", "runs"}, {"increment", field("integerValue", "1")}},
                           {{"fieldPath", "tokens"}, {"increment", field("integerValue", "7")}}}}}}}};
    std::atomic<int> succeeded = 0;
    std::vector<std::thread> callers;
    for (int i = 0; i < 50; ++i)
        callers.emplace_back([&] {
            const auto reply = m_server->call("POST", m_server->documents() + ":commit", commit, ann.idToken);
            if (reply.status == 200)
                ++succeeded;
            else
                qWarning("commit failed: %d %s", reply.status, reply.body.dump().c_str());
        });
    for (std::thread &caller : callers)
        caller.join();
    QCOMPARE(succeeded.load(), 50);
    const auto got = m_server->call("GET", doc(ann, "/byok/2026-12-12"), nullptr, ann.idToken);
    JSON_COMPARE(got.body["fields"]["runs"]["integerValue"], "50");
    JSON_COMPARE(got.body["fields"]["tokens"]["integerValue"], "350");
    JSON_COMPARE(got.body["fields"]["date"]["stringValue"], "2026-12-12");
}

void TestServer::listsInPagesOf300()
{
    const Session ann = signUp("ann@example.org");
    const std::string root = "projects/test-project/databases/(default)/documents/users/" + ann.uid + "/prompts/";
    for (int batch = 0; batch < 2; ++batch) {
        json writes = json::array();
        for (int i = batch * 325; i < (batch + 1) * 325; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "P-%04d", i);
            writes.push_back({{"update", {{"name", root + id}, {"fields", {{"i", field("integerValue", i)}}}}}});
        }
        QCOMPARE(m_server->call("POST", m_server->documents() + ":commit", {{"writes", writes}}, ann.idToken).status,
                 200);
    }
    std::vector<size_t> pages;
    std::vector<std::string> ids;
    std::string token;
    do {
        const auto reply
            = m_server->call("GET", doc(ann, "/prompts?pageSize=300" + (token.empty() ? "" : "&pageToken=" + token)),
                             nullptr, ann.idToken);
        QCOMPARE(reply.status, 200);
        pages.push_back(reply.body["documents"].size());
        for (const json &document : reply.body["documents"]) {
            const std::string name = document["name"];
            ids.push_back(name.substr(name.rfind('/') + 1));
        }
        token = reply.body.value("nextPageToken", "");
    } while (!token.empty() && pages.size() < 10);
    QCOMPARE(pages, (std::vector<size_t>{300, 300, 50}));
    QCOMPARE(ids.size(), size_t(650));
    QVERIFY(std::is_sorted(ids.begin(), ids.end()));
    JSON_COMPARE(ids.front(), "P-0000");
    JSON_COMPARE(ids.back(), "P-0649");
}

void TestServer::queryFiltersByString()
{
    const Session ann = signUp("ann@example.org");
    for (const char *day : {"2026-11-12", "2026-11-13", "2026-12-12"})
        m_server->call("PATCH", doc(ann, std::string("/byok/") + day),
                       {{"fields", {{"date", field("stringValue", day)}}}}, ann.idToken);
    m_server->call("PATCH", doc(ann, "/byok/odd"), {{"fields", {{"date", field("integerValue", 5)}}}}, ann.idToken);
    const json query{{"structuredQuery",
                      {{"from", {{{"collectionId", "byok"}}}},
                       {"where",
                        {{"fieldFilter",
                          {{"field", {{"fieldPath", "date"}}},
                           {"op", "GREATER_THAN_OR_EQUAL"},
                           {"value", field("stringValue", "2026-11-13")}}}}}}}};
    const auto reply = m_server->call("POST", doc(ann) + ":runQuery", query, ann.idToken);
    QCOMPARE(reply.status, 200);
    std::vector<std::string> days;
    for (const json &row : reply.body)
        days.push_back(row["document"]["fields"]["date"]["stringValue"]);
    QCOMPARE(days, (std::vector<std::string>{"2026-11-13", "2026-12-12"}));
}

void TestServer::pathEscapesAreRefused_data()
{
    QTest::addColumn<QString>("rest"); // after users/{uid}
    QTest::newRow("dot dot") << "/prompts/..";
    QTest::newRow("encoded slash") << "/prompts/a%2F..%2F..%2Fb";
    QTest::newRow("encoded dot dot") << "/%2E%2E/x";
    QTest::newRow("empty segment") << "//prompts/x";
    QTest::newRow("trailing slash") << "/prompts/x/";
    QTest::newRow("bad characters") << "/prompts/a$b";
    QTest::newRow("space") << "/prompts/a%20b";
    QTest::newRow("broken escape") << "/prompts/a%2";
    QTest::newRow("stray verb") << "/prompts/x:delete";
}

void TestServer::pathEscapesAreRefused()
{
    QFETCH(QString, rest);
    const Session ann = signUp("ann@example.org");
    for (const std::string method : {"GET", "PATCH", "DELETE"}) {
        const auto reply = m_server->call(method, doc(ann, rest.toStdString()),
                                          method == "PATCH" ? json{{"fields", json::object()}} : json(), ann.idToken);
        QVERIFY2(reply.status == 400, (method + " gave " + std::to_string(reply.status)).c_str());
    }
}

void TestServer::badRequests()
{
    const Session ann = signUp("ann@example.org");
    auto http = m_server->client();
    httplib::Headers bearer{{"Authorization", "Bearer " + ann.idToken}};

    const auto oversize = http->Patch(doc(ann, "/prompts/P"), bearer,
                                      "{\"fields\":{\"t\":{\"stringValue\":\"" + std::string(2 << 20, 'x') + "\"}}}",
                                      "application/json");
    QVERIFY(!oversize || oversize->status == 413);
    const auto malformed = http->Patch(doc(ann, "/prompts/P"), bearer, "{\"fields\": ", "application/json");
    QCOMPARE(malformed->status, 400);
    JSON_COMPARE(json::parse(malformed->body)["error"]["status"], "INVALID_ARGUMENT");
    const auto unknown = http->Get("/nowhere");
    QCOMPARE(unknown->status, 404);
    JSON_COMPARE(json::parse(unknown->body)["error"]["code"], 404);
    const auto wrongMethod = http->Get("/identitytoolkit/v1/accounts:signUp?key=" + m_server->webAPIKey());
    QCOMPARE(wrongMethod->status, 405);
    const auto otherProject = m_server->call(
        "GET", "/firestore/v1/projects/elsewhere/databases/(default)/documents/users/" + ann.uid, nullptr, ann.idToken);
    QCOMPARE(otherProject.status, 404);
    const auto notAValue
        = m_server->call("PATCH", doc(ann, "/prompts/P"),
                         {{"fields", {{"t", {{"stringValue", "a"}, {"integerValue", "1"}}}}}}, ann.idToken);
    QCOMPARE(notAValue.status, 400);
    // The server is still there and well after all of it.
    QCOMPARE(http->Get("/healthz")->status, 200);
}

void TestServer::signInIsRateLimited()
{
    signUp("ann@example.org");
    const json wrong{{"email", "ann@example.org"}, {"password", "wrong-password"}};
    for (int i = 0; i < 10; ++i)
        JSON_COMPARE(errorOf(m_server->identity("signInWithPassword", wrong)), "INVALID_LOGIN_CREDENTIALS");
    const auto locked
        = m_server->identity("signInWithPassword", {{"email", "ann@example.org"}, {"password", "secret1"}});
    QVERIFY2(errorOf(locked).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0) == 0, errorOf(locked).c_str());

    // One client address trying many accounts is stopped too.
    for (int i = 0; i < 90; ++i)
        m_server->identity("signInWithPassword",
                           {{"email", "ghost" + std::to_string(i) + "@example.org"}, {"password", "whatever"}});
    const auto other = m_server->identity("signInWithPassword", {{"email", "zed@example.org"}, {"password", "x1x1x1"}});
    QVERIFY2(errorOf(other).rfind("TOO_MANY_ATTEMPTS_TRY_LATER", 0) == 0, errorOf(other).c_str());
}

void TestServer::dataSurvivesRestartAndKill()
{
    const Session ann = signUp("ann@example.org");
    const std::string key = m_server->webAPIKey();

    // A stream of writes, cut by SIGKILL: every write that was answered 200 must be there afterwards.
    std::atomic<bool> stop = false;
    std::atomic<int> answered = 0;
    std::vector<int> acknowledged;
    std::thread writer([&] {
        for (int i = 0; i < 2000 && !stop; ++i) {
            const auto reply = m_server->call("PATCH", doc(ann, "/prompts/W-" + std::to_string(i)),
                                              {{"fields", {{"i", field("integerValue", i)}}}}, ann.idToken);
            if (reply.status == 200) {
                acknowledged.push_back(i);
                ++answered;
            }
        }
    });
    // Cut the stream once it flows, however slow this machine is right now.
    (void)QTest::qWaitFor([&] { return answered.load() > 5; }, 30000); // checked once the writer is joined
    QTest::qWait(200);
    m_server->kill();
    stop = true;
    writer.join();
    QVERIFY(acknowledged.size() > 5);

    m_server = std::make_unique<ServerProcess>(m_dir->path());
    QVERIFY(m_server->start());
    QCOMPARE(m_server->webAPIKey(), key); // the same keys after a restart
    for (const int i : acknowledged) {
        const auto reply = m_server->call("GET", doc(ann, "/prompts/W-" + std::to_string(i)), nullptr, ann.idToken);
        QVERIFY2(reply.status == 200, ("lost write " + std::to_string(i)).c_str());
    }
    QCOMPARE(m_server->identity("signInWithPassword", {{"email", "ann@example.org"}, {"password", "secret1"}}).status,
             200);
}

void TestServer::hostedRunsSpendTheAllowance()
{
    FakeUpstream upstream;
    m_server = std::make_unique<ServerProcess>(
        m_dir->path(), QStringList{"--upstream-url", upstream.url(), "--upstream-model", "local-model"});
    QVERIFY(m_server->start());
    const Session ann = signUp("ann@example.org");
    const auto reply
        = m_server->call("POST", "/api/run", {{"instruction", "Fix it."}, {"text", "teh cat"}}, ann.idToken);
    QCOMPARE(reply.status, 200);
    JSON_COMPARE(reply.body["output"], "Four words came back.");
    JSON_COMPARE(reply.body["tokens"], 21);
    JSON_COMPARE(reply.body["remaining"], 49);
    QVERIFY(reply.body["secondsSaved"].get<int>() >= 13 && reply.body["secondsSaved"].get<int>() <= 15);
    JSON_COMPARE(upstream.lastBody["model"], "local-model");
    JSON_COMPARE(upstream.lastBody["messages"][1]["content"], "Instruction:\nFix it.\n\nText:\n<<<\nteh cat\n>>>");

    // The day's counters are the owner's to read, not to write.
    const json query{{"structuredQuery", {{"from", {{{"collectionId", "daily"}}}}}}};
    const auto days = m_server->call("POST", doc(ann) + ":runQuery", query, ann.idToken);
    QCOMPARE(days.body.size(), size_t(1));
    const json fields = days.body[0]["document"]["fields"];
    JSON_COMPARE(fields["runs"], field("integerValue", "1"));
    JSON_COMPARE(fields["tokens"], field("integerValue", "21"));
    QCOMPARE(fields["date"]["stringValue"].get<std::string>().size(), size_t(10));
    const std::string name = days.body[0]["document"]["name"];
    QCOMPARE(m_server->call("PATCH", "/firestore/v1/" + name, {{"fields", json::object()}}, ann.idToken).status, 403);
}

void TestServer::allowanceHoldsUnderConcurrentRuns()
{
    FakeUpstream upstream;
    m_server = std::make_unique<ServerProcess>(m_dir->path(), QStringList{"--upstream-url", upstream.url()});
    QVERIFY(m_server->start());
    const Session ann = signUp("ann@example.org");
    // On PostgreSQL a second server shares the database: the allowance must hold across processes.
    std::unique_ptr<ServerProcess> second;
    if (!ServerProcess::store.empty()) {
        second = std::make_unique<ServerProcess>(m_dir->path(), QStringList{"--upstream-url", upstream.url()});
        QVERIFY(second->start());
    }
    std::atomic<int> succeeded = 0, refused = 0;
    std::vector<std::thread> runs;
    for (int i = 0; i < 200; ++i)
        runs.emplace_back([&, i] {
            const ServerProcess &server = second && i % 2 ? *second : *m_server;
            const auto reply = server.call("POST", "/api/run", {{"instruction", "i"}, {"text", "t"}}, ann.idToken);
            if (reply.status == 200)
                ++succeeded;
            else if (reply.status == 429 && reply.body.value("message", "").rfind("You've used all", 0) == 0)
                ++refused;
        });
    for (std::thread &run : runs)
        run.join();
    QCOMPARE(succeeded.load(), 50);
    QCOMPARE(refused.load(), 150);
    QCOMPARE(upstream.requests.load(), 50);
    const auto day = m_server->call("POST", doc(ann) + ":runQuery",
                                    {{"structuredQuery", {{"from", {{{"collectionId", "daily"}}}}}}}, ann.idToken);
    JSON_COMPARE(day.body[0]["document"]["fields"]["runs"], field("integerValue", "50"));
}

void TestServer::hostedRunRefusals()
{
    const Session first = signUp("ann@example.org");
    // No upstream configured: the service says so at the top level for the app, and who can change it.
    auto reply = m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", "t"}}, first.idToken);
    QCOMPARE(reply.status, 503);
    JSON_COMPARE(reply.body["message"],
                 "This Scrivlo server has no AI model yet. Its operator can set one with --upstream-url.");

    FakeUpstream upstream;
    m_server = std::make_unique<ServerProcess>(m_dir->path(),
                                               QStringList{"--upstream-url", upstream.url(), "--max-text", "2000"});
    QVERIFY(m_server->start());
    const Session ann = signUp("bea@example.org");
    QCOMPARE(m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", "t"}}).status, 401);
    QCOMPARE(m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", 5}}, ann.idToken).status, 400);
    QCOMPARE(m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", std::string(3000, 'x')}}, ann.idToken)
                 .status,
             413);

    upstream.failing = true;
    reply = m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", "t"}}, ann.idToken);
    QCOMPARE(reply.status, 503);
    upstream.failing = false;
    reply = m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", "t"}}, ann.idToken);
    JSON_COMPARE(reply.body["remaining"], 49); // the failed run was given back
}

void TestServer::discoversALocalModel_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("used"); // empty: no model
    QTest::newRow("the first one listed") << ""
                                          << "first-model";
    QTest::newRow("the one asked for") << "second-model"
                                       << "second-model";
    QTest::newRow("the one asked for is not there") << "absent-model"
                                                    << "";
}

void TestServer::discoversALocalModel()
{
    QFETCH(QString, wanted);
    QFETCH(QString, used);
    // Tried in order: nothing listening, a web page instead of a model list, then the model server.
    FakeUpstream notAModelServer;
    notAModelServer.modelsBody = "<html>It works!</html>";
    FakeUpstream upstream;
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString nothing = QStringLiteral("http://127.0.0.1:%1/v1").arg(closed.serverPort());
    closed.close();
    qputenv("SCRIVLO_LOCAL_MODEL_URLS", (nothing + u' ' + notAModelServer.url() + u' ' + upstream.url()).toUtf8());
    QStringList args{"--upstream-url", "discover"};
    if (!wanted.isEmpty())
        args << "--upstream-model" << wanted;
    m_server = std::make_unique<ServerProcess>(m_dir->path(), args);
    const bool started = m_server->start();
    qunsetenv("SCRIVLO_LOCAL_MODEL_URLS");
    QVERIFY(started);

    const Session ann = signUp("ann@example.org");
    const auto reply = m_server->call("POST", "/api/run", {{"instruction", "i"}, {"text", "t"}}, ann.idToken);
    if (used.isEmpty()) {
        QCOMPARE(reply.status, 503);
        JSON_COMPARE(reply.body["message"],
                     "This Scrivlo server has no AI model yet. Its operator can set one with --upstream-url.");
        QCOMPARE(upstream.requests.load(), 0);
    } else {
        QCOMPARE(reply.status, 200);
        QCOMPARE(QString::fromStdString(upstream.lastBody["model"].get<std::string>()), used);
    }
    QCOMPARE(notAModelServer.requests.load(), 0);
}

void TestServer::metricsCountWithoutNamingAnyone()
{
    QCOMPARE(m_server->client()->Get("/metrics")->status, 404); // off unless asked for

    FakeUpstream upstream;
    m_server = std::make_unique<ServerProcess>(
        m_dir->path(), QStringList{"--upstream-url", upstream.url(), "--daily-allowance", "1", "--metrics", "true"});
    QVERIFY(m_server->start());
    const Session ann = signUp("ann@example.org");
    const json run{{"instruction", "i"}, {"text", "t"}};
    upstream.failing = true;
    QCOMPARE(m_server->call("POST", "/api/run", run, ann.idToken).status, 503);
    upstream.failing = false;
    QCOMPARE(m_server->call("POST", "/api/run", run, ann.idToken).status, 200);
    QCOMPARE(m_server->call("POST", "/api/run", run, ann.idToken).status, 429);
    QCOMPARE(m_server->call("GET", "/nobody/" + ann.uid + "/ann@example.org").status, 404);

    const auto scraped = m_server->client()->Get("/metrics");
    QCOMPARE(scraped->status, 200);
    QVERIFY(scraped->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0) == 0);
    const std::string &text = scraped->body;
    for (const char *line : {
             "scrivlo_hosted_runs_total{outcome=\"answered\"} 1\n",
             "scrivlo_hosted_runs_total{outcome=\"failed\"} 1\n",
             "scrivlo_allowance_refusals_total 1\n",
             "scrivlo_upstream_seconds_count 2\n",
             "scrivlo_upstream_seconds_bucket{le=\"+Inf\"} 2\n",
             "scrivlo_upstream_seconds_bucket{le=\"60\"} 2\n",
             "scrivlo_requests_total{method=\"POST\",route=\"/api/run\",status=\"0\"} 2\n",
             "scrivlo_requests_total{method=\"POST\",route=\"/api/run\",status=\"429\"} 1\n",
             "scrivlo_requests_total{method=\"-\",route=\"other\",status=\"404\"} 1\n",
         })
        QVERIFY2(text.find(line) != std::string::npos, (std::string(line) + text).c_str());
    QVERIFY2(text.find("scrivlo_upstream_seconds_bucket{le=\"0.1\"} ") != std::string::npos, text.c_str());
    QVERIFY(text.find(ann.uid) == std::string::npos);
    QVERIFY(text.find("ann@") == std::string::npos);
}

void TestServer::trackKeepsOnlyKnownFields()
{
    const json event{
        {"clientId", "123456789.1700000000"},
        {"userId", ""},
        {"sessionId", "1700000000"},
        {"events", {{{"name", "prompt_run"}, {"params", {{"prompt", "custom"}, {"tokens", 12}, {"text", "private"}}}}}},
        {"userProperties", {{"platform", "Linux"}, {"ai_provider", "openai"}, {"hostname", "desk"}}}};
    auto http = m_server->client();
    QCOMPARE(http->Post("/api/track", event.dump(), "application/json")->status, 204);
    QCOMPARE(http->Post("/api/track", R"({"events":[]})", "application/json")->status, 400);
    QCOMPARE(http->Post("/api/track", "not json", "application/json")->status, 400);

    auto db = openStore();
    auto stored = db->prepare("SELECT name, params, properties FROM events");
    QVERIFY(stored.step());
    QCOMPARE(stored.text(0), "prompt_run");
    JSON_COMPARE(json::parse(stored.text(1)), json({{"prompt", "custom"}, {"tokens", 12}}));
    JSON_COMPARE(json::parse(stored.text(2)), json({{"ai_provider", "openai"}, {"platform", "Linux"}}));

    int refused = 0;
    for (int i = 0; i < 130; ++i)
        refused += http->Post("/api/track", event.dump(), "application/json")->status == 429;
    QVERIFY2(refused >= 10, std::to_string(refused).c_str());
}

void TestServer::accountDeletionLeavesNothing()
{
    const Session ann = signUp("ann@example.org");
    const Session bob = signUp("bob@example.org");
    m_server->call("PATCH", doc(ann, "/prompts/P"), {{"fields", json::object()}}, ann.idToken);
    m_server->call("PATCH", doc(bob, "/prompts/P"), {{"fields", json::object()}}, bob.idToken);
    m_server->call("PATCH", doc(ann), {{"fields", {{"name", field("stringValue", "Ann")}}}}, ann.idToken);

    QCOMPARE(m_server->call("POST", "/api/account/delete", json::object(), ann.idToken).status, 200);
    JSON_COMPARE(
        errorOf(m_server->identity("signInWithPassword", {{"email", "ann@example.org"}, {"password", "secret1"}})),
        "INVALID_LOGIN_CREDENTIALS");
    JSON_COMPARE(errorOf(m_server->refresh(ann.refreshToken)), "INVALID_REFRESH_TOKEN");
    QCOMPARE(m_server->call("GET", doc(ann), nullptr, ann.idToken).status, 401);

    auto db = openStore();
    auto left = db->prepare("SELECT count(*) FROM documents WHERE path LIKE ?");
    left.bind(1, "users/" + ann.uid + "%");
    QVERIFY(left.step());
    QCOMPARE(left.integer(0), 0);
    QCOMPARE(m_server->call("GET", doc(bob, "/prompts/P"), nullptr, bob.idToken).status, 200); // others stay
}

void TestServer::shortcutKeysCanBeRevoked()
{
    const Session ann = signUp("ann@example.org");
    auto exists = m_server->call("GET", "/api/shortcut/key", nullptr, ann.idToken);
    QCOMPARE(exists.status, 200);
    JSON_COMPARE(exists.body, json({{"exists", false}}));
    {
        auto db = openStore();
        db->prepare("INSERT INTO shortcut_keys (hash, uid, created_at) VALUES ('h1', ?, 0), ('h2', ?, 0)")
            .bind(1, ann.uid)
            .bind(2, ann.uid)
            .run();
    }
    JSON_COMPARE(m_server->call("GET", "/api/shortcut/key", nullptr, ann.idToken).body, json({{"exists", true}}));
    QCOMPARE(m_server->call("DELETE", "/api/shortcut/key", nullptr, ann.idToken).status, 200);
    JSON_COMPARE(m_server->call("GET", "/api/shortcut/key", nullptr, ann.idToken).body, json({{"exists", false}}));
    QCOMPARE(m_server->call("GET", "/api/shortcut/key").status, 401);
}

void TestServer::phoneLinkRunsPromptsWithItsKey()
{
    FakeUpstream upstream;
    m_server = std::make_unique<ServerProcess>(m_dir->path(), QStringList{"--upstream-url", upstream.url()});
    QVERIFY(m_server->start());
    const Session ann = signUp("ann@example.org");
    m_server->call("PATCH", doc(ann, "/prompts/G-1"),
                   {{"fields",
                     {{"title", field("stringValue", "Fix grammar")},
                      {"instruction", field("stringValue", "Fix the grammar.")},
                      {"templateKey", field("stringValue", "grammar")}}}},
                   ann.idToken);

    auto http = m_server->client();
    QCOMPARE(http->Get("/iphone")->status, 200);
    const auto refused
        = http->Post("/iphone", "email=ann%40example.org&password=nope", "application/x-www-form-urlencoded");
    QCOMPARE(refused->status, 400);
    QVERIFY(refused->body.find("Email or password is incorrect.") != std::string::npos);
    const auto connected
        = http->Post("/iphone", "email=ann%40example.org&password=secret1", "application/x-www-form-urlencoded");
    QCOMPARE(connected->status, 200);
    const auto start = connected->body.find("<code>") + 6;
    const std::string key = connected->body.substr(start, connected->body.find("</code>", start) - start);
    QCOMPARE(key.size(), size_t(43));
    QVERIFY(connected->body.find("On Android, any app that sends web requests") != std::string::npos);
    JSON_COMPARE(m_server->call("GET", "/api/shortcut/key", nullptr, ann.idToken).body, json({{"exists", true}}));

    auto reply = m_server->call("POST", "/api/shortcut/run", {{"prompt", "fix GRAMMAR"}, {"text", "teh cat"}}, key);
    QCOMPARE(reply.status, 200);
    JSON_COMPARE(reply.body["output"], "Four words came back.");
    JSON_COMPARE(reply.body["remaining"], 49); // the same allowance as the app's runs
    JSON_COMPARE(upstream.lastBody["messages"][1]["content"],
                 "Instruction:\nFix the grammar.\n\nText:\n<<<\nteh cat\n>>>");
    QCOMPARE(m_server->call("POST", "/api/shortcut/run", {{"prompt", "grammar"}, {"text", "x"}}, key).status, 200);
    reply = m_server->call("POST", "/api/shortcut/run", {{"prompt", "Poetry"}, {"text", "x"}}, key);
    QCOMPARE(reply.status, 404);
    JSON_COMPARE(reply.body["message"], "No prompt is called \"Poetry\".");
    reply = m_server->call("POST", "/api/shortcut/run", {{"prompt", "grammar"}, {"text", "x"}}, "not-a-key");
    QCOMPARE(reply.status, 401);
    JSON_COMPARE(reply.body["message"], "This key isn't valid. Open the setup page again and tap Connect.");

    QCOMPARE(m_server->call("DELETE", "/api/shortcut/key", nullptr, ann.idToken).status, 200);
    QCOMPARE(m_server->call("POST", "/api/shortcut/run", {{"prompt", "grammar"}, {"text", "x"}}, key).status, 401);
}

// The whole suite runs twice: on SQLite, then on a throwaway PostgreSQL cluster.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestServer test;
    return runOnBothStores(test, argc, argv);
}
#include "tst_server.moc"
