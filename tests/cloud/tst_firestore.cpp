#include "cloud/firestore.h"
#include "core/apperror.h"
#include "core/http.h"
#include "fakes.h"
#include "loopbackserver.h"
#include "taskrunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace TestSupport;

namespace {

const QString kRoot = QStringLiteral("/v1/projects/p1/databases/(default)/documents");

QJsonObject document(const QString &id)
{
    return {{"name", "projects/p1/databases/(default)/documents/users/u1/prompts/" + id},
            {"fields", QJsonObject{{"title", QJsonObject{{"stringValue", id}}}}}};
}

} // namespace

// The database client's requests and its reading of answers the real server rarely gives.
class TestFirestore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void statusesBecomeTheSyncMessage_data();
    void statusesBecomeTheSyncMessage();
    void missingDocuments();
    void listsEveryPage();
    void mergeSendsOneMaskItemPerField();
    void incrementIsOneCommit();

private:
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<FakeTokenProvider> m_auth;
    std::unique_ptr<Firestore> m_database;
};

void TestFirestore::init()
{
    m_server = std::make_unique<LoopbackServer>();
    qunsetenv("SCRIVLO_BACKEND");
    qputenv("SCRIVLO_FIRESTORE_URL", m_server->url("/v1/").toEncoded());
    qputenv("SCRIVLO_PROJECT_ID", "p1");
    m_auth = std::make_unique<FakeTokenProvider>();
    m_database = std::make_unique<Firestore>(*m_auth);
}

void TestFirestore::statusesBecomeTheSyncMessage_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("expiries");
    QTest::newRow("500") << ScriptedReply::json(500, QJsonObject{{"error", "boom"}})
                         << "Couldn't sync with your account (error 500). Please try again." << 0;
    QTest::newRow("403") << ScriptedReply::json(403, {})
                         << "Couldn't sync with your account (permission denied). Please try again." << 0;
    QTest::newRow("401 expires the token")
        << ScriptedReply::json(401, {}) << "Couldn't sync with your account (error 401). Please try again." << 1;
    QTest::newRow("dropped") << ScriptedReply::json(200, {}).endingWith(ScriptedReply::Ending::CutMidBody)
                             << HTTP::cutOffText() << 0;
}

void TestFirestore::statusesBecomeTheSyncMessage()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, message);
    QFETCH(int, expiries);
    m_server->on("PATCH", kRoot + "/users/u1", reply);
    QCOMPARE(errorText(m_database->set("users/u1", {{"name", "A"}}, true)), message);
    QCOMPARE(m_auth->expiries, expiries);
    QCOMPARE(m_server->requests().first().header("Authorization"), QByteArray("Bearer token-1"));
}

void TestFirestore::missingDocuments()
{
    QCOMPARE(runTask(m_database->get("users/u1")), std::nullopt); // the loopback answers 404
    QCOMPARE(errorText(m_database->remove("users/u1/prompts/P")), QString());
    QCOMPARE(errorText([this]() -> QCoro::Task<> { co_await m_database->list("users/u1/prompts"); }()),
             QStringLiteral("Couldn't sync with your account (error 404). Please try again."));
    m_auth->signedIn = false;
    m_server->clearRequests();
    QCOMPARE(errorText([this]() -> QCoro::Task<> { co_await m_database->get("users/u1"); }()),
             QStringLiteral("Please sign in again."));
    QVERIFY(m_server->requests().isEmpty());
}

void TestFirestore::listsEveryPage()
{
    m_server->on("GET", kRoot + "/users/u1/prompts", [](const RecordedRequest &request) {
        const int start = request.queryItem("pageToken").isEmpty() ? 0 : request.queryItem("pageToken").toInt();
        QJsonArray documents;
        for (int i = start; i < std::min(start + 300, 650); ++i)
            documents.append(document(QStringLiteral("P%1").arg(i)));
        QJsonObject page{{"documents", documents}};
        if (start + 300 < 650)
            page.insert("nextPageToken", QString::number(start + 300));
        return ScriptedReply::json(200, page);
    });
    const auto documents = runTask(m_database->list("users/u1/prompts"));
    QCOMPARE(documents.size(), 650);
    QCOMPARE(documents[649].id, QStringLiteral("P649"));
    QCOMPARE(documents[0].fields.value("title"), QVariant(QStringLiteral("P0")));
    QCOMPARE(m_server->requests().size(), 3);
    for (const auto &request : m_server->requests())
        QCOMPARE(request.queryItem("pageSize"), QStringLiteral("300"));
}

void TestFirestore::mergeSendsOneMaskItemPerField()
{
    m_server->on("PATCH", kRoot + "/users/u1",
                 ScriptedReply::json(200, QJsonObject{{"name", "projects/p1/databases/(default)/documents/users/u1"}}));
    runTask(m_database->set("users/u1", {{"name", "Ann"}, {"email", "a@b.co"}}, true));
    runTask(m_database->set("users/u1", {{"name", "Ann"}}, false));
    const auto &merged = m_server->requests()[0];
    QCOMPARE(QUrlQuery(merged.query).allQueryItemValues("updateMask.fieldPaths"), QStringList({"email", "name"}));
    QCOMPARE(merged.json().toObject()["fields"].toObject()["name"].toObject(), QJsonObject({{"stringValue", "Ann"}}));
    QVERIFY(m_server->requests()[1].query.isEmpty());
}

void TestFirestore::incrementIsOneCommit()
{
    m_server->on("POST", kRoot + ":commit", ScriptedReply::json(200, QJsonObject{{"writeResults", QJsonArray{}}}));
    runTask(m_database->increment("users/u1/byok/2026-03-07", {{"runs", 1}, {"tokens", 30}},
                                  {{"date", QStringLiteral("2026-03-07")}}));
    const QJsonArray writes = m_server->requests().first().json().toObject()["writes"].toArray();
    QCOMPARE(writes.size(), 1);
    const QJsonObject write = writes[0].toObject();
    QCOMPARE(write["update"].toObject()["name"].toString(),
             QStringLiteral("projects/p1/databases/(default)/documents/users/u1/byok/2026-03-07"));
    QCOMPARE(write["updateMask"].toObject()["fieldPaths"].toArray(), QJsonArray({"date"}));
    QCOMPARE(write["updateTransforms"].toArray().size(), 2);
    QCOMPARE(write["updateTransforms"].toArray()[0].toObject()["increment"].toObject(),
             QJsonObject({{"integerValue", "1"}}));
}

QTEST_GUILESS_MAIN(TestFirestore)
#include "tst_firestore.moc"
