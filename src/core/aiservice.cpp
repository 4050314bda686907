#include "core/aiservice.h"

#include "core/apperror.h"
#include "core/appsettings.h"
#include "core/config.h"
#include "core/http.h"
#include "core/json.h"
#include "core/ownkey.h"
#include "core/runprompt.h"
#include "core/secretstore.h"
#include "core/timesaved.h"
#include "core/tokenprovider.h"
#include "core/usageservice.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr double kHostedTimeout = 60;

const QString kEmptyAnswer = QStringLiteral("The model returned an empty answer. Please try again.");
const QString kUnreadableAnswer = QStringLiteral("Scrivlo AI sent an answer that couldn't be read. Please try again.");
const QString kFence = QStringLiteral("```");
const QString kOpenMarker = QStringLiteral("<<<");
const QString kCloseMarker = QStringLiteral(">>>");

// The service's own refusal once the day's allowance is spent: its object carries the top-level message to
// show (or nothing at all). A 429 from anything in between (a gateway or load balancer, the service's own
// connection limit, an overloaded upstream) has another shape, such as only a nested `error`, and says
// nothing about the allowance.
bool isAllowanceAnswer(const std::optional<QJsonValue> &body)
{
    if (!body || !body->isObject())
        return false;
    const QJsonObject object = body->toObject();
    return object.isEmpty() || Json::string(object, u"message").has_value();
}

} // namespace

AIService::AIService(AppSettings &settings, SecretStore &secrets, TokenProvider &auth, UsageService &usage,
                     QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_secrets(secrets)
    , m_auth(auth)
    , m_usage(usage)
{ }

QString AIService::systemPrompt()
{
    return QString::fromUtf8(RunPrompt::systemPrompt);
}

QString AIService::userMessage(const QString &instruction, const QString &text)
{
    return QString::fromUtf8(RunPrompt::instructionHead) + instruction + QString::fromUtf8(RunPrompt::textHead) + text
        + QString::fromUtf8(RunPrompt::textTail);
}

QString AIService::clean(QString answer)
{
    answer = answer.trimmed();
    if (answer.startsWith(kFence)) {
        QStringList lines = answer.split(u'\n');
        lines.removeFirst();
        if (!lines.isEmpty() && lines.last().trimmed().startsWith(kFence))
            lines.removeLast();
        answer = lines.join(u'\n').trimmed();
    }
    if (answer.startsWith(kOpenMarker))
        answer = answer.mid(kOpenMarker.size()).trimmed();
    if (answer.endsWith(kCloseMarker))
        answer = answer.left(answer.size() - kCloseMarker.size()).trimmed();
    return answer;
}

QCoro::Task<RunResult> AIService::run(QString instruction, QString text)
{
    const Provider provider = m_settings.provider();
    if (provider == Provider::Scrivlo)
        co_return co_await runScrivlo(std::move(instruction), std::move(text));
    co_return co_await runOwnKey(provider, std::move(instruction), std::move(text));
}

QCoro::Task<RunResult> AIService::runOwnKey(Provider provider, QString instruction, QString text)
{
    const std::optional<QString> key = co_await m_secrets.get(Providers::keyItemName(provider));
    if (!key || key->isEmpty())
        throw AppError::message(QStringLiteral("Add your ") + Providers::title(provider)
                                + QStringLiteral(" API key in Settings → AI Model, or switch back to Scrivlo AI."));
    const QString model = m_settings.model(provider);
    if (model.isEmpty())
        throw AppError::message(QStringLiteral("Choose a model in Settings → AI Model."));

    QElapsedTimer clock;
    clock.start();
    const OwnKey::Answer answer = co_await OwnKey::run(provider, *key, model, systemPrompt(),
                                                       userMessage(instruction, text), m_settings.customBaseUrl());
    RunResult result{clean(answer.text), answer.tokens, 0};
    if (result.output.isEmpty())
        throw AppError::message(kEmptyAnswer);
    result.secondsSaved = TimeSaved::seconds(result.output, double(clock.nsecsElapsed()) / 1e9);
    m_usage.recordOwnKey(result.tokens, result.secondsSaved); // in the background: the answer goes out first
    co_return result;
}

RunResult AIService::readHostedRun(const QJsonObject &answer)
{
    return {clean(Json::string(answer, u"output").value_or(QString())),
            std::max<qint64>(0, Json::integer(answer, u"tokens").value_or(0)),
            std::max<qint64>(0, Json::integer(answer, u"secondsSaved").value_or(0))};
}

QCoro::Task<RunResult> AIService::runScrivlo(QString instruction, QString text)
{
    const QJsonObject body{{QStringLiteral("instruction"), instruction}, {QStringLiteral("text"), text}};
    for (bool retryAllowed = true;; retryAllowed = false) {
        const QString token = co_await m_auth.token();
        const HTTP::Headers headers{
            {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()}};
        const HTTP::Response response = co_await HTTP::json(Config::serverEndpoint(QStringLiteral("api/run")),
                                                            QByteArrayLiteral("POST"), headers, body, kHostedTimeout);
        const QJsonObject answer = Json::objectOrEmpty(response.body);
        // Our service always answers JSON: a page in its place comes from something in between.
        const bool fromService = response.body && response.body->isObject();

        if (response.status == 401 && retryAllowed) {
            m_auth.expireToken();
            continue;
        }
        if (response.status == 200) {
            if (!fromService)
                throw AppError::message(kUnreadableAnswer); // and counted nowhere: nothing says the run happened
            const RunResult result = readHostedRun(answer);
            // The service counted the run either way; an empty answer must not erase the user's selection.
            m_usage.applyServerRun(result.tokens, result.secondsSaved, Json::integer(answer, u"remaining"));
            if (result.output.isEmpty())
                throw AppError::message(kEmptyAnswer);
            co_return result;
        }
        const std::optional<QString> message = Json::string(answer, u"message");
        if (response.status == 429 && !isAllowanceAnswer(response.body))
            throw AppError::message(QStringLiteral(
                "Scrivlo AI is getting too many requests right now (error 429). Please try again in a moment."));
        if (response.status == 429) {
            m_usage.markLimitReached();
            throw AppError::limit(message.value_or(QStringLiteral(
                "You've used all of today's Scrivlo AI runs. Add your own API key in Settings for unlimited runs.")));
        }
        throw AppError::message(
            message.value_or(QStringLiteral("Scrivlo AI is unavailable right now. Please try again.")));
    }
}

QCoro::Task<> AIService::test(Provider provider)
{
    const std::optional<QString> key = co_await m_secrets.get(Providers::keyItemName(provider));
    if (!key || key->isEmpty())
        throw AppError::message(QStringLiteral("Add an API key first."));
    co_await OwnKey::run(provider, *key, m_settings.model(provider), QStringLiteral("Reply with the single word OK."),
                         QStringLiteral("Ping"), m_settings.customBaseUrl());
}
