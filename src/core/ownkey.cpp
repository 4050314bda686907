#include "core/ownkey.h"

#include "core/apperror.h"
#include "core/config.h"
#include "core/http.h"
#include "core/json.h"

namespace {

constexpr double kTimeout = 90;

struct Request
{
    QUrl url;
    HTTP::Headers headers;
    QJsonObject body;
};

// Appends a path component the way a URL library does: one "/" between, none doubled.
QUrl appendPath(QUrl base, const QString &component)
{
    QString path = base.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    base.setPath(path + component, QUrl::TolerantMode);
    return base;
}

QUrl chatCompletionsUrl(Provider provider, const QString &customBaseUrl)
{
    QString base = provider == Provider::Custom ? customBaseUrl.trimmed() : Config::openAiUrl().toString();
    if (base.endsWith(u'/'))
        base.chop(1); // only one: a doubled slash keeps the other
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || !url.scheme().startsWith(u"http") || url.host().isEmpty())
        throw AppError::message(QStringLiteral("Enter a valid base URL in Settings → AI Model."));
    return appendPath(url, QStringLiteral("chat/completions"));
}

QJsonObject textPart(const QString &text)
{
    return QJsonObject{{QStringLiteral("text"), text}};
}

Request buildRequest(Provider provider, const QString &key, const QString &model, const QString &system,
                     const QString &user, const QString &customBaseUrl)
{
    switch (provider) {
    case Provider::OpenAI:
    case Provider::Custom:
        return {
            chatCompletionsUrl(provider, customBaseUrl),
            {{"Authorization", "Bearer " + key.toUtf8()}},
            QJsonObject{
                {QStringLiteral("model"), model},
                {QStringLiteral("messages"),
                 QJsonArray{
                     QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                 {QStringLiteral("content"), system}},
                     QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), user}},
                 }},
            }};
    case Provider::Anthropic:
        return {appendPath(Config::anthropicUrl(), QStringLiteral("v1/messages")),
                {{"x-api-key", key.toUtf8()}, {"anthropic-version", "2023-06-01"}},
                QJsonObject{
                    {QStringLiteral("model"), model},
                    {QStringLiteral("max_tokens"), 4096},
                    {QStringLiteral("system"), system},
                    {QStringLiteral("messages"),
                     QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                            {QStringLiteral("content"), user}}}},
                }};
    case Provider::Gemini: {
        // The id is one path segment: a "/" or "?" in it must not change the URL's structure.
        const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(model));
        return {appendPath(Config::geminiUrl(),
                           QStringLiteral("v1beta/models/") + segment + QStringLiteral(":generateContent")),
                {{"x-goog-api-key", key.toUtf8()}},
                QJsonObject{
                    {QStringLiteral("systemInstruction"),
                     QJsonObject{{QStringLiteral("parts"), QJsonArray{textPart(system)}}}},
                    {QStringLiteral("contents"),
                     QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                            {QStringLiteral("parts"), QJsonArray{textPart(user)}}}}},
                }};
    }
    case Provider::Scrivlo:
        break;
    }
    throw AppError::message(QStringLiteral("Unexpected provider."));
}

// The texts of the objects in `items` that carry a string `text`, joined without separator.
QString joinTexts(const QJsonArray &items, bool onlyTextBlocks)
{
    QString joined;
    for (const QJsonValue &item : items) {
        const QJsonObject object = item.toObject();
        if (onlyTextBlocks && Json::string(object, u"type") != u"text")
            continue;
        if (const auto text = Json::string(object, u"text"))
            joined += *text;
    }
    return joined;
}

} // namespace

namespace OwnKey {

QCoro::Task<Answer> run(Provider provider, QString key, QString model, QString system, QString user,
                        QString customBaseUrl)
{
    const Request request = buildRequest(provider, key, model, system, user, customBaseUrl);
    const HTTP::Response response = co_await HTTP::json(request.url, "POST", request.headers, request.body, kTimeout);
    check(provider, response.status, response.body);
    if (!response.body || !response.body->isObject())
        throw AppError::message(Providers::title(provider)
                                + QStringLiteral(" sent an answer that couldn't be read. Please try again."));
    co_return parseAnswer(provider, response.body->toObject());
}

Answer parseAnswer(Provider provider, const QJsonObject &body)
{
    Answer answer;
    const auto objectAt
        = [](const QJsonObject &object, QStringView key) { return Json::object(object, key).value_or(QJsonObject{}); };
    switch (provider) {
    case Provider::OpenAI:
    case Provider::Custom: {
        const QJsonArray choices = Json::array(body, u"choices").value_or(QJsonArray{});
        const QJsonObject first = choices.isEmpty() ? QJsonObject{} : choices.first().toObject();
        answer.text = Json::string(objectAt(first, u"message"), u"content").value_or(QString());
        answer.tokens = Json::integer(objectAt(body, u"usage"), u"total_tokens").value_or(0);
        break;
    }
    case Provider::Anthropic: {
        answer.text = joinTexts(Json::array(body, u"content").value_or(QJsonArray{}), true);
        const QJsonObject usage = objectAt(body, u"usage");
        answer.tokens
            = Json::integer(usage, u"input_tokens").value_or(0) + Json::integer(usage, u"output_tokens").value_or(0);
        break;
    }
    case Provider::Gemini: {
        const QJsonArray candidates = Json::array(body, u"candidates").value_or(QJsonArray{});
        const QJsonObject first = candidates.isEmpty() ? QJsonObject{} : candidates.first().toObject();
        answer.text = joinTexts(Json::array(objectAt(first, u"content"), u"parts").value_or(QJsonArray{}), false);
        answer.tokens = Json::integer(objectAt(body, u"usageMetadata"), u"totalTokenCount").value_or(0);
        break;
    }
    case Provider::Scrivlo:
        break;
    }
    return answer;
}

void check(Provider provider, int status, const std::optional<QJsonValue> &body)
{
    if (status > 0 && status < 300) // 0 means no HTTP answer: an error like any other
        return;
    const QString title = Providers::title(provider);
    // Every provider explains a refused key in a JSON object; a page in its place (a proxy's or a firewall's
    // "403 Forbidden") comes from something in between and says nothing about the key.
    const bool fromProvider = body && body->isObject();
    if ((status == 401 || status == 403) && !fromProvider)
        throw AppError::message(title
                                + QStringLiteral(" couldn't be reached: something on your network, such as a "
                                                 "proxy or firewall, refused the request (error ")
                                + QString::number(status) + QStringLiteral(")."));
    if (status == 401 || status == 403)
        throw AppError::message(title + QStringLiteral(" rejected your API key. Check it in Settings → AI Model."));
    if (status == 429)
        throw AppError::message(
            title + QStringLiteral(" says you've hit a rate or billing limit. Try again later or check your account."));
    const QString detail = HTTP::errorMessage(body).value_or(QStringLiteral("error ") + QString::number(status));
    throw AppError::message(title + QStringLiteral(": ") + detail);
}

} // namespace OwnKey
