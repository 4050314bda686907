#include "core/apperror.h"
#include "core/http.h"
#include "core/ownkey.h"
#include "loopbackserver.h"
#include "taskrunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

using TestSupport::LoopbackServer;
using TestSupport::runTask;
using TestSupport::ScriptedReply;

Q_DECLARE_METATYPE(Provider)

namespace {

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

QString errorText(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AppError &error) {
        return error.text();
    }
    return {};
}

} // namespace

// The three request shapes, byte for byte, and what is read back from each answer.
class TestOwnKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void sendsEachProvidersExactRequest_data();
    void sendsEachProvidersExactRequest();
    void readsPartialAnswersAsEmpty_data();
    void readsPartialAnswersAsEmpty();
    void unreadableAnswersAreErrors_data();
    void unreadableAnswersAreErrors();
    void mapsStatusesToMessages_data();
    void mapsStatusesToMessages();
    void customBaseUrl_data();
    void customBaseUrl();
    void geminiModelIdStaysOneSegment();

private:
    std::unique_ptr<LoopbackServer> m_server;
};

void TestOwnKey::init()
{
    m_server = std::make_unique<LoopbackServer>();
    qputenv("SCRIVLO_OPENAI_URL", m_server->url(QStringLiteral("/v1")).toEncoded());
    qputenv("SCRIVLO_ANTHROPIC_URL", m_server->url(QStringLiteral("")).toEncoded());
    qputenv("SCRIVLO_GEMINI_URL", m_server->url(QStringLiteral("/")).toEncoded());
}

void TestOwnKey::sendsEachProvidersExactRequest_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<QByteArray>>("headers"); // name: value pairs that must be sent
    QTest::addColumn<QList<QByteArray>>("absentHeaders");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("tokens");

    const QJsonObject openAIBody = json(R"({"model":"m-1","messages":[{"role":"system","content":"SYS"},
                                          {"role":"user","content":"USER ✓"}]})");
    const QJsonObject openAIAnswer = json(R"({"choices":[{"message":{"role":"assistant","content":"Hi"}},
                                            {"message":{"content":"second"}}],"usage":{"total_tokens":17}})");
    QTest::newRow("openai") << Provider::OpenAI << "/v1/chat/completions"
                            << QList<QByteArray>{"Authorization: Bearer sk-1"}
                            << QList<QByteArray>{"x-api-key", "x-goog-api-key"} << openAIBody << openAIAnswer << "Hi"
                            << qint64(17);
    QTest::newRow("custom") << Provider::Custom << "/router/api/v1/chat/completions"
                            << QList<QByteArray>{"Authorization: Bearer sk-1"}
                            << QList<QByteArray>{"x-api-key", "x-goog-api-key"} << openAIBody << openAIAnswer << "Hi"
                            << qint64(17);
    QTest::newRow("anthropic")
        << Provider::Anthropic << "/v1/messages"
        << QList<QByteArray>{"x-api-key: sk-1", "anthropic-version: 2023-06-01"}
        << QList<QByteArray>{"Authorization", "x-goog-api-key"}
        << json(R"({"model":"m-1","max_tokens":4096,"system":"SYS","messages":[{"role":"user","content":"USER ✓"}]})")
        << json(R"({"content":[{"type":"tool_use","text":"no"},{"type":"text","text":"A"},{"type":"text"},
                   {"type":"text","text":"B"}],"usage":{"input_tokens":12,"output_tokens":30}})")
        << "AB" << qint64(42);
    QTest::newRow("gemini") << Provider::Gemini << "/v1beta/models/m-1:generateContent"
                            << QList<QByteArray>{"x-goog-api-key: sk-1"}
                            << QList<QByteArray>{"Authorization", "x-api-key"}
                            << json(R"({"systemInstruction":{"parts":[{"text":"SYS"}]},
                                       "contents":[{"role":"user","parts":[{"text":"USER ✓"}]}]})")
                            << json(
                                   R"({"candidates":[{"content":{"parts":[{"text":"Hel"},{"inline":1},{"text":"lo"}]}}],
                                       "usageMetadata":{"totalTokenCount":9}})")
                            << "Hello" << qint64(9);
}

void TestOwnKey::sendsEachProvidersExactRequest()
{
    QFETCH(Provider, provider);
    QFETCH(QString, path);
    QFETCH(QList<QByteArray>, headers);
    QFETCH(QList<QByteArray>, absentHeaders);
    QFETCH(QJsonObject, body);
    QFETCH(QJsonObject, answer);
    QFETCH(QString, text);
    QFETCH(qint64, tokens);

    m_server->on("POST", path, ScriptedReply::json(200, answer));
    const QString customBase = m_server->url(QStringLiteral("/router/api/v1/")).toString();
    const OwnKey::Answer result = runTask(OwnKey::run(provider, QStringLiteral("sk-1"), QStringLiteral("m-1"),
                                                      QStringLiteral("SYS"), QStringLiteral("USER ✓"), customBase));
    QCOMPARE(result.text, text);
    QCOMPARE(result.tokens, tokens);

    QCOMPARE(m_server->requests().size(), 1);
    const auto &request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, path);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    for (const QByteArray &header : headers) {
        const auto colon = header.indexOf(':');
        QCOMPARE(request.header(header.left(colon)), header.mid(colon + 2));
    }
    for (const QByteArray &name : absentHeaders)
        QCOMPARE(request.header(name), std::nullopt);
    QCOMPARE(request.json().toObject(), body);
}

void TestOwnKey::readsPartialAnswersAsEmpty_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QString>("path");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("tokens");

    QTest::newRow("openai, no choices") << Provider::OpenAI << "/v1/chat/completions"
                                        << ScriptedReply::json(200, json(R"({"choices":[]})")) << "" << qint64(0);
    QTest::newRow("openai, content not text")
        << Provider::OpenAI << "/v1/chat/completions"
        << ScriptedReply::json(200, json(R"({"choices":[{"message":{"content":null}}],"usage":{"total_tokens":"5"}})"))
        << "" << qint64(0);
    QTest::newRow("anthropic, no usage") << Provider::Anthropic << "/v1/messages"
                                         << ScriptedReply::json(200,
                                                                json(R"({"content":[{"type":"text","text":"x"}]})"))
                                         << "x" << qint64(0);
    QTest::newRow("anthropic, only output tokens")
        << Provider::Anthropic << "/v1/messages" << ScriptedReply::json(200, json(R"({"usage":{"output_tokens":30}})"))
        << "" << qint64(30);
    QTest::newRow("gemini, no candidates")
        << Provider::Gemini << "/v1beta/models/m:generateContent"
        << ScriptedReply::json(200, json(R"({"promptFeedback":{}})")) << "" << qint64(0);
    QTest::newRow("gemini, 201 counts as success")
        << Provider::Gemini << "/v1beta/models/m:generateContent"
        << ScriptedReply::json(201, json(R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})")) << "ok"
        << qint64(0);
}

void TestOwnKey::readsPartialAnswersAsEmpty()
{
    QFETCH(Provider, provider);
    QFETCH(QString, path);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, text);
    QFETCH(qint64, tokens);
    m_server->on("POST", path, reply);
    const OwnKey::Answer result = runTask(
        OwnKey::run(provider, QStringLiteral("k"), QStringLiteral("m"), QStringLiteral("s"), QStringLiteral("u"), {}));
    QCOMPARE(result.text, text);
    QCOMPARE(result.tokens, tokens);
}

void TestOwnKey::unreadableAnswersAreErrors_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QString>("path");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("message");

    using Fault = ScriptedReply::Fault;
    const QList<std::tuple<Provider, QString>> providers{
        {Provider::OpenAI, QStringLiteral("/v1/chat/completions")},
        {Provider::Anthropic, QStringLiteral("/v1/messages")},
        {Provider::Gemini, QStringLiteral("/v1beta/models/m:generateContent")}};
    for (const auto &[provider, path] : providers) {
        const QString unreadable
            = Providers::title(provider) + QStringLiteral(" sent an answer that couldn't be read. Please try again.");
        const QString name = Providers::title(provider) + QStringLiteral(", ");
        QTest::newRow(qPrintable(name + "plain text"))
            << provider << path << ScriptedReply::text(200, "Hello") << unreadable;
        QTest::newRow(qPrintable(name + "html page"))
            << provider << path << ScriptedReply::fault(Fault::HtmlPage) << unreadable;
        QTest::newRow(qPrintable(name + "invalid json"))
            << provider << path << ScriptedReply::fault(Fault::InvalidJson) << unreadable;
        QTest::newRow(qPrintable(name + "huge body"))
            << provider << path << ScriptedReply::fault(Fault::HugeBody) << HTTP::tooLargeText();
        QTest::newRow(qPrintable(name + "redirect loop"))
            << provider << path << ScriptedReply::fault(Fault::RedirectLoop) << HTTP::redirectLoopText();
        QTest::newRow(qPrintable(name + "hang"))
            << provider << path << ScriptedReply::fault(Fault::Hang) << HTTP::timeoutText();
        QTest::newRow(qPrintable(name + "drip"))
            << provider << path << ScriptedReply::fault(Fault::Drip) << HTTP::timeoutText();
        QTest::newRow(qPrintable(name + "reset"))
            << provider << path << ScriptedReply::fault(Fault::Reset) << HTTP::noAnswerText();
        QTest::newRow(qPrintable(name + "truncated"))
            << provider << path << ScriptedReply::fault(Fault::Truncated) << HTTP::cutOffText();
        QTest::newRow(qPrintable(name + "gzip garbage"))
            << provider << path << ScriptedReply::fault(Fault::GzipGarbage) << HTTP::notHttpText();
        for (const int status : {401, 403})
            QTest::newRow(qPrintable(name + "proxy's html " + QString::number(status)))
                << provider << path << ScriptedReply::fault(Fault::HtmlPage, status)
                << Providers::title(provider)
                    + QStringLiteral(" couldn't be reached: something on your network, such as a proxy or firewall, "
                                     "refused the request (error %1).")
                          .arg(status);
    }
}

// A 2xx that cannot be read is not an empty answer: it says so, and nothing is taken from it. An error page
// that is not the provider's own is not read as the provider's verdict either.
void TestOwnKey::unreadableAnswersAreErrors()
{
    QFETCH(Provider, provider);
    QFETCH(QString, path);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, message);
    m_server->on("POST", path, reply);
    m_server->otherwise(reply);
    HTTP::setTimeoutScale(0.01); // the 90 s deadline becomes 0.9 s
    auto restore = qScopeGuard([] { HTTP::setTimeoutScale(1); });
    QCOMPARE(TestSupport::errorText(OwnKey::run(provider, QStringLiteral("k"), QStringLiteral("m"), QStringLiteral("s"),
                                                QStringLiteral("u"), {})),
             message);
}

void TestOwnKey::mapsStatusesToMessages_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("body");
    QTest::addColumn<QString>("message"); // empty: no error

    const QJsonValue none;
    QTest::newRow("200") << Provider::OpenAI << 200 << none << "";
    QTest::newRow("299") << Provider::OpenAI << 299 << none << "";
    QTest::newRow("no HTTP answer") << Provider::OpenAI << 0 << none << "OpenAI: error 0";
    QTest::newRow("unfollowed redirect") << Provider::OpenAI << 302 << none << "OpenAI: error 302";
    QTest::newRow("401") << Provider::Custom << 401 << QJsonValue(json(R"({"error":{"message":"bad key"}})"))
                         << "Other (OpenAI-compatible) rejected your API key. Check it in Settings → AI Model.";
    QTest::newRow("403") << Provider::Gemini << 403
                         << QJsonValue(json(R"({"error":{"code":403,"message":"Method doesn't allow unregistered "
                                            "callers.","status":"PERMISSION_DENIED"}})"))
                         << "Google Gemini rejected your API key. Check it in Settings → AI Model.";
    QTest::newRow("401 with an empty object") << Provider::OpenAI << 401 << QJsonValue(QJsonObject{})
                                              << "OpenAI rejected your API key. Check it in Settings → AI Model.";
    // Without the provider's own JSON the refusal came from something in between: nothing is said of the key.
    QTest::newRow("403 page from a proxy")
        << Provider::Anthropic << 403 << none
        << "Claude (Anthropic) couldn't be reached: something on your network, such as a proxy or firewall, "
           "refused the request (error 403).";
    QTest::newRow("401 without a body")
        << Provider::Custom << 401 << none
        << "Other (OpenAI-compatible) couldn't be reached: something on your network, such as a proxy or firewall, "
           "refused the request (error 401).";
    QTest::newRow("403 with a JSON array") << Provider::Gemini << 403 << QJsonValue(QJsonArray{1})
                                           << "Google Gemini couldn't be reached: something on your network, such "
                                              "as a proxy or firewall, refused the request (error 403).";
    QTest::newRow("429") << Provider::Anthropic << 429 << none
                         << "Claude (Anthropic) says you've hit a rate or billing limit. Try again later or check "
                            "your account.";
    QTest::newRow("400 with error object")
        << Provider::OpenAI << 400 << QJsonValue(json(R"({"error":{"message":"Unknown model"}})"))
        << "OpenAI: Unknown model";
    QTest::newRow("500 without body") << Provider::OpenAI << 500 << none << "OpenAI: error 500";
    QTest::newRow("404 with error string") << Provider::Anthropic << 404 << QJsonValue(json(R"({"error":"not_found"})"))
                                           << "Claude (Anthropic): not_found";
}

void TestOwnKey::mapsStatusesToMessages()
{
    QFETCH(Provider, provider);
    QFETCH(int, status);
    QFETCH(QJsonValue, body);
    QFETCH(QString, message);
    const std::optional<QJsonValue> decoded = body.isUndefined() ? std::nullopt : std::optional(body);
    QCOMPARE(errorText([&] { OwnKey::check(provider, status, decoded); }), message);
}

void TestOwnKey::customBaseUrl_data()
{
    QTest::addColumn<QString>("base"); // "@" stands for the server's origin
    QTest::addColumn<QString>("path"); // empty: refused before sending

    QTest::newRow("no trailing slash") << "@/api/v1"
                                       << "/api/v1/chat/completions";
    QTest::newRow("one trailing slash") << "@/api/v1/"
                                        << "/api/v1/chat/completions";
    QTest::newRow("two trailing slashes keep one") << "@/api/v1//"
                                                   << "/api/v1/chat/completions";
    QTest::newRow("padded with whitespace") << "  @/v1\n"
                                            << "/v1/chat/completions";
    QTest::newRow("origin only") << "@"
                                 << "/chat/completions";
    QTest::newRow("ftp scheme") << "ftp://127.0.0.1/v1"
                                << "";
    QTest::newRow("plain words") << "my router"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestOwnKey::customBaseUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    base.replace(u'@', m_server->url(QString()).toString());
    m_server->on("POST", path, ScriptedReply::json(200, json(R"({"choices":[{"message":{"content":"ok"}}]})")));

    const QString error = errorText([&] {
        runTask(OwnKey::run(Provider::Custom, QStringLiteral("k"), QStringLiteral("m"), QStringLiteral("s"),
                            QStringLiteral("u"), base));
    });
    if (path.isEmpty()) {
        QCOMPARE(error, QStringLiteral("Enter a valid base URL in Settings → AI Model."));
        QVERIFY(m_server->requests().isEmpty());
    } else {
        QCOMPARE(error, QString());
        QCOMPARE(m_server->requests().first().path, path);
    }
}

void TestOwnKey::geminiModelIdStaysOneSegment()
{
    m_server->on("POST", QStringLiteral("/v1beta/models/tuned/a?b#c:generateContent"), ScriptedReply::json(200, {}));
    runTask(OwnKey::run(Provider::Gemini, QStringLiteral("k"), QStringLiteral("tuned/a?b#c"), QStringLiteral("s"),
                        QStringLiteral("u"), {}));
    const auto &request = m_server->requests().first();
    QCOMPARE(request.target, QByteArray("/v1beta/models/tuned%2Fa%3Fb%23c:generateContent"));
    QVERIFY(request.query.isEmpty());
}

QTEST_GUILESS_MAIN(TestOwnKey)
#include "tst_ownkey.moc"
