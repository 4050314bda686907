#include "core/apperror.h"
#include "core/http.h"
#include "loopbackserver.h"
#include "taskrunner.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;
using TestSupport::LoopbackServer;
using TestSupport::runTask;
using TestSupport::ScriptedReply;
using Ending = ScriptedReply::Ending;

Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(std::optional<QJsonValue>)

class TestHttp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendsJsonBodyWithItsContentTypeLast();
    void requestWithoutBodyHasNoContentType();
    void sendsEachMethod_data();
    void sendsEachMethod();
    void returnsStatusAndDecodedBody_data();
    void returnsStatusAndDecodedBody();
    void transportFailuresReadAsTheirCause_data();
    void transportFailuresReadAsTheirCause();
    void capFollowsTheCaller();
    void capStopsTheSenderEarly_data();
    void capStopsTheSenderEarly();
    void bodyShorterThanItsLengthIsCutOff_data();
    void bodyShorterThanItsLengthIsCutOff();
    void unencodableBodyIsRefusedBeforeSending();
    void errorMessage_data();
    void errorMessage();
};

void TestHttp::sendsJsonBodyWithItsContentTypeLast()
{
    LoopbackServer server;
    server.on("POST", QStringLiteral("/api/run"), ScriptedReply::json(200, QJsonObject{{"output", "ok"}}));

    const QJsonObject body{{"instruction", "Fix"}, {"text", "naïve café ✓"}, {"n", 9007199254740993LL}};
    const HTTP::Headers headers{{"Authorization", "Bearer abc"}, {"content-type", "text/plain"}};
    const auto response
        = runTask(HTTP::json(server.url(QStringLiteral("/api/run")), "POST", headers, QJsonValue(body), 5));

    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, QJsonValue(QJsonObject{{"output", "ok"}}));
    QCOMPARE(server.requests().size(), 1);
    const auto &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer abc"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.json(), QJsonValue(body));
    // 64-bit integers survive the round trip exactly.
    QVERIFY(request.body.contains("9007199254740993"));
}

void TestHttp::requestWithoutBodyHasNoContentType()
{
    LoopbackServer server;
    server.on("POST", QStringLiteral("/ping"), ScriptedReply::json(200, QJsonObject{}));
    const auto response = runTask(HTTP::json(server.url(QStringLiteral("/ping")), "POST", {}, std::nullopt, 5));
    QCOMPARE(response.status, 200);
    QCOMPARE(server.requests().first().header("Content-Type"), std::nullopt);
    QVERIFY(server.requests().first().body.isEmpty());
}

void TestHttp::sendsEachMethod_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("withBody");
    QTest::newRow("GET") << QByteArray("GET") << false;
    QTest::newRow("PATCH") << QByteArray("PATCH") << true;
    QTest::newRow("DELETE") << QByteArray("DELETE") << false;
    QTest::newRow("POST") << QByteArray("POST") << true;
}

void TestHttp::sendsEachMethod()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, withBody);
    LoopbackServer server;
    server.on(method, QStringLiteral("/v1/doc"), ScriptedReply::json(200, QJsonObject{{"done", true}}));

    const QUrl url = server.url(QStringLiteral("/v1/doc?pageSize=300&pageToken=a%2Bb"));
    const std::optional<QJsonValue> body
        = withBody ? std::optional<QJsonValue>(QJsonObject{{"fields", QJsonObject{}}}) : std::nullopt;
    const auto response = runTask(HTTP::json(url, method, {}, body, 5));

    QCOMPARE(response.status, 200);
    const auto &request = server.requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.queryItem(QStringLiteral("pageToken")), QStringLiteral("a+b"));
    QCOMPARE(request.header("Content-Type").has_value(), withBody);
}

void TestHttp::returnsStatusAndDecodedBody_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<std::optional<QJsonValue>>("body");

    const QJsonObject nested{{"error", QJsonObject{{"code", 500}, {"message", "Backend exploded"}}}};
    QTest::newRow("500 with an error object")
        << ScriptedReply::json(500, nested) << 500 << std::optional<QJsonValue>(nested);
    QTest::newRow("401 keeps its body") << ScriptedReply::json(401, QJsonObject{{"message", "expired"}}) << 401
                                        << std::optional<QJsonValue>(QJsonObject{{"message", "expired"}});
    QTest::newRow("429") << ScriptedReply::json(429, QJsonObject{}) << 429 << std::optional<QJsonValue>(QJsonObject{});
    QTest::newRow("404 plain text") << ScriptedReply::text(404, "nope") << 404 << std::optional<QJsonValue>();
    QTest::newRow("204 empty") << ScriptedReply::text(204, {}) << 204 << std::optional<QJsonValue>();
    QTest::newRow("200 empty") << ScriptedReply::text(200, {}, "application/json") << 200
                               << std::optional<QJsonValue>();
    QTest::newRow("200 plain text") << ScriptedReply::text(200, "hello") << 200 << std::optional<QJsonValue>();
    QTest::newRow("200 broken JSON") << ScriptedReply::text(200, "{\"a\":", "application/json") << 200
                                     << std::optional<QJsonValue>();
    QTest::newRow("200 array") << ScriptedReply::json(200, QJsonArray{1, "two"}) << 200
                               << std::optional<QJsonValue>(QJsonArray{1, "two"});
    QTest::newRow("503 after a pause") << ScriptedReply::json(503, QJsonObject{{"message", "busy"}}).after(200ms) << 503
                                       << std::optional<QJsonValue>(QJsonObject{{"message", "busy"}});
}

void TestHttp::returnsStatusAndDecodedBody()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(int, status);
    QFETCH(std::optional<QJsonValue>, body);
    LoopbackServer server;
    server.on("POST", QStringLiteral("/x"), reply);

    const auto response
        = runTask(HTTP::json(server.url(QStringLiteral("/x")), "POST", {}, QJsonValue(QJsonObject{}), 5));
    QCOMPARE(response.status, status);
    QCOMPARE(response.body, body);
}

void TestHttp::transportFailuresReadAsTheirCause_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<double>("timeout");
    QTest::addColumn<QString>("message");

    const QString cantConnect = AppError::connectionText();
    const QString timedOut = HTTP::timeoutText();
    const QString unreadable = HTTP::notHttpText();
    const auto ok = ScriptedReply::json(200, QJsonObject{{"output", QString(4000, u'x')}});
    using Fault = ScriptedReply::Fault;
    QTest::newRow("connection refused") << ok << false << 5.0 << cantConnect;
    QTest::newRow("dropped before answering") << ScriptedReply::dropped() << true << 5.0 << HTTP::noAnswerText();
    // Once an answer began, the connection was made: a break is the answer cut off, never "Can't connect".
    QTest::newRow("dropped mid-body") << ok.endingWith(Ending::CutMidBody) << true << 5.0 << HTTP::cutOffText();
    QTest::newRow("error status dropped mid-body")
        << ScriptedReply::json(500, QJsonObject{{"message", QString(900, u'e')}}).endingWith(Ending::CutMidBody) << true
        << 5.0 << HTTP::cutOffText();
    QTest::newRow("slow answer past the time-out") << ok.after(3s) << true << 0.3 << timedOut;
    QTest::newRow("body stalls past the time-out") << ok.endingWith(Ending::Stall) << true << 0.3 << timedOut;
    QTest::newRow("error status stalls mid-body")
        << ScriptedReply::json(500, QJsonObject{{"message", QString(900, u'e')}}).endingWith(Ending::Stall) << true
        << 0.3 << timedOut;
    QTest::newRow("hang") << ScriptedReply::fault(Fault::Hang) << true << 0.3 << timedOut;
    QTest::newRow("drip") << ScriptedReply::fault(Fault::Drip) << true << 0.5 << timedOut;
    QTest::newRow("reset") << ScriptedReply::fault(Fault::Reset) << true << 5.0 << HTTP::noAnswerText();
    QTest::newRow("truncated") << ScriptedReply::fault(Fault::Truncated) << true << 5.0 << HTTP::cutOffText();
    QTest::newRow("gzip garbage") << ScriptedReply::fault(Fault::GzipGarbage) << true << 5.0 << unreadable;
    QTest::newRow("huge body") << ScriptedReply::fault(Fault::HugeBody) << true << 20.0 << HTTP::tooLargeText();
    QTest::newRow("huge error body") << ScriptedReply::fault(Fault::HugeBody, 500) << true << 20.0
                                     << HTTP::tooLargeText();
    QTest::newRow("huge chunked body") << ScriptedReply::fault(Fault::HugeChunkedBody) << true << 20.0
                                       << HTTP::tooLargeText();
    QTest::newRow("huge chunked error body")
        << ScriptedReply::fault(Fault::HugeChunkedBody, 500) << true << 20.0 << HTTP::tooLargeText();
    QTest::newRow("redirect loop") << ScriptedReply::fault(Fault::RedirectLoop) << true << 5.0
                                   << HTTP::redirectLoopText();
    QTest::newRow("not HTTP") << ScriptedReply::fault(Fault::NotHttp) << true << 5.0 << HTTP::noAnswerText();
}

// Each failure says what happened, and ends within its deadline (plus slack for a busy machine).
void TestHttp::transportFailuresReadAsTheirCause()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(bool, serverUp);
    QFETCH(double, timeout);
    QFETCH(QString, message);

    auto server = std::make_unique<LoopbackServer>();
    server->on("POST", QStringLiteral("/api/run"), reply);
    server->otherwise(reply); // where a redirect leads
    const QUrl url = server->url(QStringLiteral("/api/run"));
    if (!serverUp)
        server.reset(); // the port is closed now: nothing listens there

    QElapsedTimer clock;
    clock.start();
    try {
        runTask(HTTP::json(url, "POST", {}, QJsonValue(QJsonObject{{"text", "t"}}), timeout));
        QFAIL("expected a failure");
    } catch (const AppError &error) {
        QCOMPARE(error.kind(), AppError::Kind::Message);
        QCOMPARE(error.text(), message);
    }
    QVERIFY2(clock.elapsed() < qint64(timeout * 1000) + 5000, "ended within the deadline");
}

void TestHttp::capFollowsTheCaller()
{
    LoopbackServer server;
    server.on("GET", QStringLiteral("/feed"), ScriptedReply::json(200, QJsonObject{{"v", QString(2000, u'1')}}));
    const QUrl url = server.url(QStringLiteral("/feed"));
    QCOMPARE(runTask(HTTP::json(url, "GET", {}, std::nullopt, 5, 4000)).status, 200);
    try {
        runTask(HTTP::json(url, "GET", {}, std::nullopt, 5, 1000));
        QFAIL("expected the cap to stop the answer");
    } catch (const AppError &error) {
        QCOMPARE(error.text(), HTTP::tooLargeText());
    }
}

void TestHttp::capStopsTheSenderEarly_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<bool>("withBody"); // a request with a body reaches Qt's network thread later
    using Fault = ScriptedReply::Fault;
    const qint64 size = qint64(200) << 20;
    QTest::newRow("with a length") << ScriptedReply::fault(Fault::HugeBody, 200, size) << false;
    QTest::newRow("chunked") << ScriptedReply::fault(Fault::HugeChunkedBody, 200, size) << false;
    QTest::newRow("chunked, asked with a body") << ScriptedReply::fault(Fault::HugeChunkedBody, 200, size) << true;
}

// However the answer is framed, reading stops at the cap: the server gets to send little more than the cap
// and what the sockets hold, never the 200 MB (which Qt's network thread would otherwise take in and keep).
// The server has a thread of its own, as a real one would, so that it can outrun the reader.
void TestHttp::capStopsTheSenderEarly()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(bool, withBody);
    const QByteArray method = withBody ? "POST" : "GET";
    QThread thread;
    thread.start();
    QObject anchor;
    anchor.moveToThread(&thread);
    std::unique_ptr<LoopbackServer> server;
    QUrl url;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            server = std::make_unique<LoopbackServer>();
            server->on(method, QStringLiteral("/big"), reply);
            url = server->url(QStringLiteral("/big"));
        },
        Qt::BlockingQueuedConnection);
    const auto stop = qScopeGuard([&] {
        QMetaObject::invokeMethod(
            &anchor, [&] { server.reset(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    });

    try {
        const auto body = withBody ? std::optional<QJsonValue>(QJsonObject{{"text", "t"}}) : std::nullopt;
        runTask(HTTP::json(url, method, {}, body, 60));
        QFAIL("expected the cap to stop the answer");
    } catch (const AppError &error) {
        QCOMPARE(error.text(), HTTP::tooLargeText());
    }
    const qint64 streamed = server->bytesStreamed();
    QVERIFY2(streamed < HTTP::kDefaultMaxBytes + (qint64(24) << 20), qPrintable(QString::number(streamed)));
}

void TestHttp::bodyShorterThanItsLengthIsCutOff_data()
{
    QTest::addColumn<QByteArray>("raw"); // the whole answer as the server writes it before closing
    QTest::addColumn<QString>("message"); // empty: the answer is whole

    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    QTest::newRow("whole") << head + "Content-Length: 2\r\n\r\n{}" << QString();
    QTest::newRow("one byte short") << head + "Content-Length: 3\r\n\r\n{}" << HTTP::cutOffText();
    QTest::newRow("headers only") << head + "Content-Length: 10\r\n\r\n" << HTTP::cutOffText();
    QTest::newRow("no length, ended by the close") << head + "\r\n{\"a\":1}" << QString();
    QTest::newRow("status line only") << QByteArray("HTTP/1.1 200 OK\r\n") << HTTP::noAnswerText();
}

// A body shorter than announced never came whole, whatever else happened: the answer was cut off.
void TestHttp::bodyShorterThanItsLengthIsCutOff()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, message);
    LoopbackServer server;
    ScriptedReply reply;
    reply.body = raw;
    reply.ending = Ending::RawThenClose;
    server.on("GET", QStringLiteral("/x"), reply);
    QString failure;
    try {
        runTask(HTTP::json(server.url(QStringLiteral("/x")), "GET", {}, std::nullopt, 5));
    } catch (const AppError &error) {
        failure = error.text();
    }
    QCOMPARE(failure, message);
}

void TestHttp::unencodableBodyIsRefusedBeforeSending()
{
    LoopbackServer server;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             runTask(HTTP::json(server.url(), "POST", {}, QJsonValue(QStringLiteral("bare")), 5)));
    QTest::qWait(50);
    QVERIFY(server.requests().isEmpty());
}

void TestHttp::errorMessage_data()
{
    QTest::addColumn<std::optional<QJsonValue>>("body");
    QTest::addColumn<std::optional<QString>>("message");
    using Body = std::optional<QJsonValue>;
    using Text = std::optional<QString>;

    QTest::newRow("absent") << Body() << Text();
    QTest::newRow("array") << Body(QJsonArray{QJsonObject{{"message", "x"}}}) << Text();
    QTest::newRow("nested error message")
        << Body(QJsonObject{{"error", QJsonObject{{"message", "INVALID_ID_TOKEN"}}}, {"message", "outer"}})
        << Text(QStringLiteral("INVALID_ID_TOKEN"));
    QTest::newRow("message beats error string")
        << Body(QJsonObject{{"message", "Try later"}, {"error", "overloaded"}}) << Text(QStringLiteral("Try later"));
    QTest::newRow("error string only") << Body(QJsonObject{{"error", "overloaded"}})
                                       << Text(QStringLiteral("overloaded"));
    QTest::newRow("error object without message") << Body(QJsonObject{{"error", QJsonObject{{"code", 400}}}}) << Text();
    QTest::newRow("message not a string") << Body(QJsonObject{{"message", 42}}) << Text();
    QTest::newRow("error object with non-string message, top-level message")
        << Body(QJsonObject{{"error", QJsonObject{{"message", 1}}}, {"message", "fallback"}})
        << Text(QStringLiteral("fallback"));
}

void TestHttp::errorMessage()
{
    QFETCH(std::optional<QJsonValue>, body);
    QFETCH(std::optional<QString>, message);
    QCOMPARE(HTTP::errorMessage(body), message);
}

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
