#pragma once

#include "core/provider.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The user's own AI providers, spoken to directly with their API key: the OpenAI chat-completions shape
// (OpenAI and any compatible service), Anthropic Messages and Gemini generateContent.
namespace OwnKey {

struct Answer
{
    QString text; // raw, not yet cleaned
    qint64 tokens = 0;
};

// One request to `provider`. `customBaseUrl` is used only by the OpenAI-compatible custom provider.
// Throws AppError for a bad base URL, a transport failure or any status the provider refuses.
[[nodiscard]] QCoro::Task<Answer> run(Provider provider, QString key, QString model, QString system, QString user,
                                      QString customBaseUrl);

// The answer's text and tokens from a provider's 2xx body; missing parts read as empty.
[[nodiscard]] Answer parseAnswer(Provider provider, const QJsonObject &body);

// Returns for a status below 300; otherwise throws the provider's message for it.
void check(Provider provider, int status, const std::optional<QJsonValue> &body);

} // namespace OwnKey
