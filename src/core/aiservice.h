#pragma once

#include "core/promptrunner.h"
#include "core/provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class AppSettings;
class SecretStore;
class TokenProvider;
class UsageService;

// Turns an instruction and a text into the rewritten text, from the hosted service or the user's own
// provider as the settings choose. It keeps no state: everything is read at call time.
class AIService : public QObject, public PromptRunner
{
    Q_OBJECT

public:
    AIService(AppSettings &settings, SecretStore &secrets, TokenProvider &auth, UsageService &usage,
              QObject *parent = nullptr);

    // Throws AppError with the text to show. A run that fails records no usage (except that a hosted 429
    // marks today's allowance as used up).
    [[nodiscard]] QCoro::Task<RunResult> run(QString instruction, QString text) override;

    // Checks that `provider` accepts the stored key and the chosen model; records nothing.
    [[nodiscard]] QCoro::Task<> test(Provider provider);

    // Strips surrounding whitespace, one leading code fence (and its closing fence) and the text markers.
    [[nodiscard]] static QString clean(QString answer);
    // The hosted service's answer to a run, as far as it can be read (an empty output when it has none).
    [[nodiscard]] static RunResult readHostedRun(const QJsonObject &answer);
    [[nodiscard]] static QString systemPrompt();
    [[nodiscard]] static QString userMessage(const QString &instruction, const QString &text);

private:
    [[nodiscard]] QCoro::Task<RunResult> runScrivlo(QString instruction, QString text);
    [[nodiscard]] QCoro::Task<RunResult> runOwnKey(Provider provider, QString instruction, QString text);

    AppSettings &m_settings;
    SecretStore &m_secrets;
    TokenProvider &m_auth;
    UsageService &m_usage;
};
