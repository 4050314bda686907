#include "core/aiservice.h"
#include "core/apperror.h"
#include "core/appsettings.h"
#include "core/http.h"
#include "core/textedges.h"
#include "core/usagebackend.h"
#include "core/usageservice.h"
#include "fakes.h"
#include "loopbackserver.h"
#include "taskrunner.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

Q_DECLARE_METATYPE(Provider)

namespace {

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

struct Failure
{
    AppError::Kind kind;
    QString text;
};

template<typename T>
std::optional<Failure> failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const AppError &error) {
        return Failure{error.kind(), error.text()};
    }
    return std::nullopt;
}

const QString kUnavailable = QStringLiteral("Scrivlo AI is unavailable right now. Please try again.");
const QString kDailyLimit = QStringLiteral(
    "You've used all of today's Scrivlo AI runs. Add your own API key in Settings for unlimited runs.");

} // namespace

// One run, from the provider setting to the cleaned answer and the usage it records.
class TestAIService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void hostedRun_data();
    void hostedRun();
    void hostedRunNeedsAnAccount();
    void ownKeyRunSendsPromptAndRecordsOnce();
    void ownKeyFailuresRecordNothing_data();
    void ownKeyFailuresRecordNothing();
    void testsAProvider();
    void ownKeyAnswerDoesNotWaitForUsage();
    void clean_data();
    void clean();
    void keepsEdgeWhitespace_data();
    void keepsEdgeWhitespace();

private:
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<FakeTokenProvider> m_auth;
    std::unique_ptr<UsageService> m_usage;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AIService> m_ai;
};

void TestAIService::init()
{
    m_server = std::make_unique<LoopbackServer>();
    qputenv("SCRIVLO_SERVER_URL", m_server->url().toEncoded());
    qputenv("SCRIVLO_OPENAI_URL", m_server->url(QStringLiteral("/v1")).toEncoded());
    qputenv("SCRIVLO_ANTHROPIC_URL", m_server->url().toEncoded());
    qputenv("SCRIVLO_GEMINI_URL", m_server->url().toEncoded());
    m_dir = std::make_unique<QTemporaryDir>();
    m_secrets = std::make_unique<MemorySecretStore>();
    m_auth = std::make_unique<FakeTokenProvider>();
    m_usage = std::make_unique<UsageService>();
    m_settings = std::make_unique<AppSettings>(*m_secrets, m_dir->filePath(QStringLiteral("settings.conf")));
    m_ai = std::make_unique<AIService>(*m_settings, *m_secrets, *m_auth, *m_usage);
}

void TestAIService::cleanup()
{
    m_ai.reset();
    m_settings.reset();
    m_server.reset();
}

void TestAIService::hostedRun_data()
{
    QTest::addColumn<QList<ScriptedReply>>("replies");
    QTest::addColumn<QString>("output"); // expected on success
    QTest::addColumn<std::optional<Failure>>("failure");
    QTest::addColumn<qint64>("usedToday");
    QTest::addColumn<int>("requests");
    using Replies = QList<ScriptedReply>;
    using Fail = std::optional<Failure>;
    const auto message = [](const QString &text) { return Fail(Failure{AppError::Kind::Message, text}); };
    const auto limit = [](const QString &text) { return Fail(Failure{AppError::Kind::Limit, text}); };
    const auto ok = ScriptedReply::json(200, json(R"({"output":"  Done.\n","tokens":12,"secondsSaved":30})"));

    QTest::newRow("200 with remaining") << Replies{ScriptedReply::json(
        200, json(R"({"output":"```\nDone.\n```","tokens":12,"secondsSaved":30,
                                                    "remaining":47})"))}
                                        << "Done." << Fail() << qint64(3) << 1;
    QTest::newRow("200 without remaining adds one") << Replies{ok} << "Done." << Fail() << qint64(1) << 1;
    // Counted by the service, but nothing to paste: an error, never an empty replacement.
    const Fail empty = message("The model returned an empty answer. Please try again.");
    QTest::newRow("200 without output") << Replies{ScriptedReply::json(200, json(R"({"tokens":"x"})"))} << "" << empty
                                        << qint64(1) << 1;
    QTest::newRow("200 with an answer that cleans to nothing")
        << Replies{ScriptedReply::json(200, json(R"({"output":"```\n  \n```","remaining":40})"))} << "" << empty
        << qint64(10) << 1;
    QTest::newRow("401 then 200") << Replies{ScriptedReply::json(401, {}), ok} << "Done." << Fail() << qint64(1) << 2;
    QTest::newRow("401 twice") << Replies{ScriptedReply::json(401, {}), ScriptedReply::json(401, {})} << ""
                               << message(kUnavailable) << qint64(0) << 2;
    QTest::newRow("401 twice, second with message")
        << Replies{ScriptedReply::json(401, {}), ScriptedReply::json(401, json(R"({"message":"Account disabled."})"))}
        << "" << message("Account disabled.") << qint64(0) << 2;
    QTest::newRow("429 without message") << Replies{ScriptedReply::json(429, {})} << "" << limit(kDailyLimit)
                                         << qint64(50) << 1;
    QTest::newRow("429 with message") << Replies{ScriptedReply::json(429, json(R"({"message":"Come back tomorrow."})"))}
                                      << "" << limit("Come back tomorrow.") << qint64(50) << 1;
    QTest::newRow("503 with top-level message")
        << Replies{ScriptedReply::json(503, json(R"({"message":"Maintenance until 10:00 UTC."})"))} << ""
        << message("Maintenance until 10:00 UTC.") << qint64(0) << 1;
    QTest::newRow("503 with only a nested message")
        << Replies{ScriptedReply::json(503, json(R"({"error":{"message":"upstream"}})"))} << "" << message(kUnavailable)
        << qint64(0) << 1;
    QTest::newRow("204") << Replies{ScriptedReply::text(204, {})} << "" << message(kUnavailable) << qint64(0) << 1;
    // Something in between answered: nothing says the run happened, so nothing is counted.
    using Fault = ScriptedReply::Fault;
    const Fail unreadable = message("Scrivlo AI sent an answer that couldn't be read. Please try again.");
    QTest::newRow("200 html page") << Replies{ScriptedReply::fault(Fault::HtmlPage)} << "" << unreadable << qint64(0)
                                   << 1;
    QTest::newRow("200 invalid json") << Replies{ScriptedReply::fault(Fault::InvalidJson)} << "" << unreadable
                                      << qint64(0) << 1;
    QTest::newRow("200 huge body") << Replies{ScriptedReply::fault(Fault::HugeBody)} << ""
                                   << message(HTTP::tooLargeText()) << qint64(0) << 1;
    const Fail tooMany
        = message("Scrivlo AI is getting too many requests right now (error 429). Please try again in a moment.");
    QTest::newRow("proxy's 429 page is not the daily limit")
        << Replies{ScriptedReply::fault(Fault::HtmlPage, 429)} << "" << tooMany << qint64(0) << 1;
    // Only the service's own refusal, with its top-level message, spends the day; JSON from anything else
    // that is overloaded does not.
    QTest::newRow("the service's own allowance answer")
        << Replies{ScriptedReply::json(429, json(R"({"error":{"code":429,"message":"Used up.",
                                                  "status":"RESOURCE_EXHAUSTED"},"message":"Used up."})"))}
        << "" << limit("Used up.") << qint64(50) << 1;
    QTest::newRow("upstream's JSON 429 is not the daily limit") << Replies{ScriptedReply::json(
        429, json(R"({"error":{"message":"Rate limit reached for requests","type":"requests"}})"))}
                                                                << "" << tooMany << qint64(0) << 1;
    QTest::newRow("the service's connection limit is not the daily limit")
        << Replies{ScriptedReply::json(429, json(R"({"error":{"code":429,"message":"Too many connections.",
                                                  "status":"RESOURCE_EXHAUSTED"}})"))}
        << "" << tooMany << qint64(0) << 1;
    QTest::newRow("429 with only an error string")
        << Replies{ScriptedReply::json(429, json(R"({"error":"busy"})"))} << "" << tooMany << qint64(0) << 1;
    QTest::newRow("429 array") << Replies{ScriptedReply::json(429, QJsonArray{1})} << "" << tooMany << qint64(0) << 1;
    QTest::newRow("connection cut mid-answer") << Replies{ok.endingWith(ScriptedReply::Ending::CutMidBody)} << ""
                                               << message(HTTP::cutOffText()) << qint64(0) << 1;
}

void TestAIService::hostedRun()
{
    QFETCH(QList<ScriptedReply>, replies);
    QFETCH(QString, output);
    QFETCH(std::optional<Failure>, failure);
    QFETCH(qint64, usedToday);
    QFETCH(int, requests);
    for (const ScriptedReply &reply : replies)
        m_server->enqueue("POST", QStringLiteral("/api/run"), reply);

    try {
        const RunResult result = runTask(m_ai->run(QStringLiteral("Fix it"), QStringLiteral("teh text")));
        if (failure)
            QFAIL(qPrintable(QStringLiteral("expected the error: ") + failure->text));
        QCOMPARE(result.output, output);
    } catch (const AppError &error) {
        QVERIFY2(failure, qPrintable(error.text()));
        QCOMPARE(error.kind(), failure->kind);
        QCOMPARE(error.text(), failure->text);
    }
    QCOMPARE(m_usage->usedToday(), usedToday);
    QVERIFY(m_usage->ownKey().isEmpty());

    const auto sent = m_server->requests(QStringLiteral("/api/run"));
    QCOMPARE(sent.size(), requests);
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(sent[i].header("Authorization"), QByteArray("Bearer token-") + QByteArray::number(i + 1));
        QCOMPARE(sent[i].json().toObject(), json(R"({"instruction":"Fix it","text":"teh text"})"));
    }
}

void TestAIService::hostedRunNeedsAnAccount()
{
    m_auth->signedIn = false;
    const auto failure = failureOf(m_ai->run(QStringLiteral("i"), QStringLiteral("t")));
    QVERIFY(failure);
    QCOMPARE(failure->text, QStringLiteral("Please sign in again."));
    QVERIFY(m_server->requests().isEmpty());
}

void TestAIService::ownKeyRunSendsPromptAndRecordsOnce()
{
    m_settings->setProvider(Provider::OpenAI);
    m_settings->setModel(QStringLiteral("gpt-test"), Provider::OpenAI);
    m_secrets->items.insert(QStringLiteral("key.openai"), QStringLiteral("sk-own"));
    m_server->on(
        "POST", QStringLiteral("/v1/chat/completions"),
        ScriptedReply::json(200, json(R"({"choices":[{"message":{"content":"```text\nfour short words here\n```"}}],
                                                   "usage":{"total_tokens":21}})")));

    const RunResult result = runTask(m_ai->run(QStringLiteral("Shorten."), QStringLiteral("Some\nlong text")));
    QCOMPARE(result.output, QStringLiteral("four short words here"));
    QCOMPARE(result.tokens, qint64(21));
    QVERIFY(result.secondsSaved >= 13 && result.secondsSaved <= 14); // 4 words × 3.6 s, less the run's time

    const QJsonArray messages = m_server->requests().first().json()[QStringLiteral("messages")].toArray();
    QCOMPARE(messages[0][QStringLiteral("content")].toString(), AIService::systemPrompt());
    QVERIFY(AIService::systemPrompt().contains(QStringLiteral("inside a desktop app.")));
    QCOMPARE(messages[1][QStringLiteral("content")].toString(),
             QStringLiteral("Instruction:\nShorten.\n\nText:\n<<<\nSome\nlong text\n>>>"));
    QCOMPARE(m_server->requests().first().json()[QStringLiteral("model")].toString(), QStringLiteral("gpt-test"));

    const DayStat today = m_usage->ownKey().value(UsageService::dayKey(QDateTime::currentDateTimeUtc()));
    QCOMPARE(today, (DayStat{1, 21, result.secondsSaved}));
    QCOMPARE(m_usage->ownKey().size(), 1);
    QVERIFY(m_usage->scrivlo().isEmpty());
}

void TestAIService::ownKeyFailuresRecordNothing_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("answer"); // content of the OpenAI-shaped answer
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("sendsRequest");

    QTest::newRow("no key") << Provider::Gemini << QString() << "x"
                            << "Add your Google Gemini API key in Settings → AI Model, or switch back to Scrivlo AI."
                            << false;
    QTest::newRow("empty key") << Provider::Anthropic << ""
                               << "x"
                               << "Add your Claude (Anthropic) API key in Settings → AI Model, or switch back to "
                                  "Scrivlo AI."
                               << false;
    QTest::newRow("custom without model") << Provider::Custom << "k"
                                          << "x"
                                          << "Choose a model in Settings → AI Model." << false;
    QTest::newRow("whitespace answer") << Provider::OpenAI << "k"
                                       << " \n\t "
                                       << "The model returned an empty answer. Please try again." << true;
    QTest::newRow("lone fence answer") << Provider::OpenAI << "k"
                                       << "```"
                                       << "The model returned an empty answer. Please try again." << true;
    QTest::newRow("markers only") << Provider::OpenAI << "k"
                                  << "<<<\n>>>"
                                  << "The model returned an empty answer. Please try again." << true;
}

void TestAIService::ownKeyFailuresRecordNothing()
{
    QFETCH(Provider, provider);
    QFETCH(QString, key);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(bool, sendsRequest);
    m_settings->setProvider(provider);
    if (!key.isNull())
        m_secrets->items.insert(Providers::keyItemName(provider), key);
    m_server->on(
        "POST", QStringLiteral("/v1/chat/completions"),
        ScriptedReply::json(
            200, QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", answer}}}}}}}));

    const auto failure = failureOf(m_ai->run(QStringLiteral("i"), QStringLiteral("t")));
    QVERIFY(failure);
    QCOMPARE(failure->kind, AppError::Kind::Message);
    QCOMPARE(failure->text, message);
    QCOMPARE(m_server->requests().isEmpty(), !sendsRequest);
    QVERIFY(m_usage->ownKey().isEmpty());
    QVERIFY(m_usage->scrivlo().isEmpty());
}

namespace {

// An account whose usage documents never answer.
class HangingBackend : public UsageBackend
{
public:
    bool isAvailable() const override { return true; }
    QCoro::Task<> increment(QString, DayStat) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
        throw AppError::message(HTTP::timeoutText());
    }
    QCoro::Task<QMap<QString, DayStat>> read(QString, QString) override { co_return {}; }
};

} // namespace

// The answer is handed over before the account's count is done; the count fails without failing the run.
void TestAIService::ownKeyAnswerDoesNotWaitForUsage()
{
    HangingBackend backend;
    m_usage->setBackend(&backend);
    m_settings->setProvider(Provider::OpenAI);
    m_settings->setModel(QStringLiteral("m"), Provider::OpenAI);
    m_secrets->items.insert(QStringLiteral("key.openai"), QStringLiteral("sk-own"));
    m_server->on("POST", QStringLiteral("/v1/chat/completions"),
                 ScriptedReply::json(200, json(R"({"choices":[{"message":{"content":"Done."}}]})")));

    const RunResult result = runTask(m_ai->run(QStringLiteral("i"), QStringLiteral("t")));
    QCOMPARE(result.output, QStringLiteral("Done."));
    QCOMPARE(m_usage->pendingRecordings(), 1); // the answer arrived while the count still hangs
    QCOMPARE(m_usage->ownKey().value(UsageService::dayKey(QDateTime::currentDateTimeUtc())).runs, 1);
    runTask(m_usage->settle(std::chrono::seconds(10)));
    QCOMPARE(m_usage->pendingRecordings(), 0);
    m_usage->setBackend(nullptr);
}

void TestAIService::testsAProvider()
{
    QCOMPARE(failureOf(m_ai->test(Provider::Anthropic))->text, QStringLiteral("Add an API key first."));

    m_secrets->items.insert(QStringLiteral("key.anthropic"), QStringLiteral("sk-ant"));
    m_server->on("POST", QStringLiteral("/v1/messages"), ScriptedReply::json(202, {}));
    runTask(m_ai->test(Provider::Anthropic)); // any 2xx passes, even with nothing in it
    const QJsonObject body = m_server->requests().first().json().toObject();
    QCOMPARE(body, json(R"({"model":"claude-haiku-5-5","max_tokens":4096,"system":"Reply with the single word OK.",
                           "messages":[{"role":"user","content":"Ping"}]})"));

    m_server->on("POST", QStringLiteral("/v1/messages"), ScriptedReply::json(401, {}));
    QCOMPARE(failureOf(m_ai->test(Provider::Anthropic))->text,
             QStringLiteral("Claude (Anthropic) rejected your API key. Check it in Settings → AI Model."));
    QVERIFY(m_usage->ownKey().isEmpty());
}

void TestAIService::clean_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("fenced with language") << "```markdown\nline one\nline two\n```"
                                          << "line one\nline two";
    QTest::newRow("fence not closed") << "```\nline one\nline two"
                                      << "line one\nline two";
    QTest::newRow("closing fence with trailing spaces") << "```\ntext\n```  \n"
                                                        << "text";
    QTest::newRow("lone fence") << "```"
                                << "";
    QTest::newRow("markers") << "<<<\nthe text\n>>>"
                             << "the text";
    QTest::newRow("surrounding whitespace") << " \n\t answer \n\n"
                                            << "answer";
    QTest::newRow("fence in the middle stays") << "Use:\n```\ncode\n```"
                                               << "Use:\n```\ncode\n```";
    QTest::newRow("quotes stay") << "\"quoted\""
                                 << "\"quoted\"";
    QTest::newRow("fence then markers") << "```\n<<<\ninner\n>>>\n```"
                                        << "inner";
    QTest::newRow("unicode spaces") << QStringLiteral("\u00a0\u2003text\u3000") << "text";
}

void TestAIService::clean()
{
    QFETCH(QString, answer);
    QFETCH(QString, cleaned);
    QCOMPARE(AIService::clean(answer), cleaned);
}

void TestAIService::keepsEdgeWhitespace_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("spaces and a line feed") << "  word\n"
                                            << "  answer\n";
    QTest::newRow("none") << "word"
                          << "answer";
    QTest::newRow("only whitespace") << " \n "
                                     << "answer";
    QTest::newRow("empty") << ""
                           << "answer";
    QTest::newRow("unicode separators") << QStringLiteral("\u2028\tword\u00a0\u2029")
                                        << QStringLiteral("\u2028\tanswer\u00a0\u2029");
}

void TestAIService::keepsEdgeWhitespace()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(TextEdges::keep(input, QStringLiteral("answer")), expected);
}

QTEST_GUILESS_MAIN(TestAIService)
#include "tst_aiservice.moc"
