#include "desktop/aisettingscontroller.h"

#include "core/aiservice.h"
#include "core/apperror.h"
#include "core/appsettings.h"
#include "core/config.h"
#include "core/eventlog.h"
#include "core/log.h"
#include "core/secretstore.h"
#include "core/usageservice.h"

#include <QCoro/QCoroSignal>

namespace {

QCoro::Task<> counted(QCoro::Task<> task, int *pending, std::function<void()> done)
{
    try {
        co_await task;
    } catch (const std::exception &error) {
        Log::swallowed(error, "A settings task", lcDesktop());
    }
    --*pending;
    done();
}

} // namespace

AiSettingsController::AiSettingsController(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{
    connect(&parts.settings, &AppSettings::providerChanged, this, [this] {
        Q_EMIT providerChanged();
        loadDrafts();
    });
    connect(&parts.settings, &AppSettings::keyVersionChanged, this,
            [this] { start(readHasKey(), "Checking for a stored key"); });
    connect(&parts.usage, &UsageService::changed, this, &AiSettingsController::usageChanged);
    start(readHasKey(), "Checking for a stored key");
}

void AiSettingsController::start(QCoro::Task<> task, const char *what)
{
    ++m_pending;
    Log::detach(counted(std::move(task), &m_pending,
                        [this] {
                            if (m_pending == 0)
                                Q_EMIT idle();
                        }),
                what, lcDesktop());
}

QCoro::Task<> AiSettingsController::settled()
{
    while (m_pending > 0)
        co_await qCoro(this, &AiSettingsController::idle);
}

Provider AiSettingsController::current() const
{
    return m_parts.settings.provider();
}

void AiSettingsController::loadDrafts()
{
    setKeyDraft(QString());
    if (const QString model = m_parts.settings.model(current()); model != m_modelDraft) {
        m_modelDraft = model;
        Q_EMIT modelDraftChanged();
    }
    setTest(TestState::Idle);
    setError(QString());
    start(readHasKey(), "Checking for a stored key");
}

QString AiSettingsController::provider() const
{
    return Providers::rawValue(current());
}

void AiSettingsController::setProvider(const QString &rawValue)
{
    const std::optional<Provider> chosen = Providers::fromRawValue(rawValue);
    if (!chosen || *chosen == current())
        return;
    m_parts.settings.setProvider(*chosen); // announces, which reloads the drafts
    m_parts.events.log(QStringLiteral("provider_changed"), {{QStringLiteral("provider"), rawValue}});
}

bool AiSettingsController::hosted() const
{
    return !Providers::needsKey(current());
}

QString AiSettingsController::footer() const
{
    if (hosted())
        return QStringLiteral("Fast and free. Includes %1 runs per day.").arg(allowance());
    const QString who = current() == Provider::Custom ? QStringLiteral("your provider") : Providers::title(current());
    return QStringLiteral("Unlimited runs, billed by %1 to your own account.").arg(who);
}

QString AiSettingsController::runsLeftText() const
{
    if (!m_parts.usage.todayKnown())
        return QStringLiteral("Unknown");
    return QStringLiteral("%1 of %2").arg(std::max<qint64>(0, allowance() - usedToday())).arg(allowance());
}

qint64 AiSettingsController::usedToday() const
{
    return m_parts.usage.usedToday();
}

qint64 AiSettingsController::allowance()
{
    return UsageService::dailyAllowance;
}

void AiSettingsController::setKeyDraft(const QString &draft)
{
    if (draft == m_keyDraft)
        return;
    m_keyDraft = draft;
    Q_EMIT keyDraftChanged();
}

bool AiSettingsController::canSaveKey() const
{
    return !m_keyDraft.trimmed().isEmpty();
}

QString AiSettingsController::keyPlaceholder() const
{
    return m_hasKey ? QStringLiteral("•••••••••••• saved") : QStringLiteral("Paste your API key");
}

QUrl AiSettingsController::keyPageUrl(Provider provider)
{
    // Pages opened in the browser, never called by Scrivlo.
    QString host;
    switch (provider) {
    case Provider::OpenAI:
        host = QStringLiteral("https://platform.openai.com/");
        break;
    case Provider::Anthropic:
        host = QStringLiteral("https://console.anthropic.com/");
        break;
    case Provider::Gemini:
        host = QStringLiteral("https://aistudio.google.com/");
        break;
    case Provider::Scrivlo:
    case Provider::Custom:
        return {};
    }
    return QUrl(host + Providers::keyPagePath(provider));
}

QString AiSettingsController::keyPageText() const
{
    return keyPageUrl(current()).isEmpty() ? QString()
                                           : QStringLiteral("Get a %1 API key ↗").arg(Providers::title(current()));
}

QUrl AiSettingsController::keyPageUrl() const
{
    return keyPageUrl(current());
}

void AiSettingsController::saveKey()
{
    if (!canSaveKey() || hosted())
        return;
    const QString key = m_keyDraft;
    setKeyDraft(QString());
    setTest(TestState::Idle);
    start(writeKey(key, current()), "Saving a key");
}

void AiSettingsController::removeKey()
{
    if (hosted())
        return;
    setTest(TestState::Idle);
    start(writeKey(std::nullopt, current()), "Removing a key");
}

QCoro::Task<> AiSettingsController::writeKey(std::optional<QString> key, Provider provider)
{
    try {
        co_await m_parts.settings.setApiKey(std::move(key), provider);
        setError(QString());
    } catch (const AppError &error) {
        setError(error.text());
    }
}

QCoro::Task<> AiSettingsController::readHasKey()
{
    const quint64 ticket = ++m_keyRead;
    const Provider provider = current();
    bool has = false;
    QString problem;
    if (Providers::needsKey(provider)) {
        try {
            const std::optional<QString> key = co_await m_parts.secrets.get(Providers::keyItemName(provider));
            has = key && !key->isEmpty();
        } catch (const AppError &error) {
            problem = error.text();
        }
    }
    if (ticket != m_keyRead)
        co_return; // a newer check is under way
    if (!problem.isEmpty())
        setError(problem);
    if (has != m_hasKey) {
        m_hasKey = has;
        Q_EMIT hasKeyChanged();
        Q_EMIT testChanged(); // canTest follows
    }
}

bool AiSettingsController::showsBaseUrl() const
{
    return current() == Provider::Custom;
}

QString AiSettingsController::baseUrlPlaceholder()
{
    return Config::routerUrl().toString();
}

QString AiSettingsController::baseUrlHint()
{
    return QStringLiteral("A model on this computer works too: llama.cpp's server (http://127.0.0.1:8080/v1) or "
                          "Ollama (http://127.0.0.1:11434/v1). Any key will do if the server asks for none.");
}

void AiSettingsController::setModelDraft(const QString &draft)
{
    if (draft == m_modelDraft)
        return;
    m_modelDraft = draft;
    Q_EMIT modelDraftChanged();
    if (!hosted())
        m_parts.settings.setModel(draft, current());
}

QString AiSettingsController::modelPlaceholder() const
{
    const QString fallback = Providers::defaultModel(current());
    return fallback.isEmpty() ? QStringLiteral("model-name") : fallback;
}

QStringList AiSettingsController::suggestedModels() const
{
    return Providers::suggestedModels(current());
}

bool AiSettingsController::canTest() const
{
    return m_hasKey && m_testState != TestState::Running && !hosted();
}

void AiSettingsController::testConnection()
{
    if (!canTest())
        return;
    setTest(TestState::Running);
    start(runTest(current(), ++m_testRun), "Testing the connection");
}

QCoro::Task<> AiSettingsController::runTest(Provider provider, quint64 run)
{
    // A key change or a reload while the test runs makes its answer moot.
    const auto wanted = [this, run] { return run == m_testRun && m_testState == TestState::Running; };
    try {
        co_await m_parts.ai.test(provider);
        if (wanted())
            setTest(TestState::Ok);
    } catch (const std::exception &error) {
        if (wanted())
            setTest(TestState::Failed, describeError(error));
    }
}

void AiSettingsController::setTest(TestState state, const QString &message)
{
    if (state == m_testState && message == m_testMessage)
        return;
    m_testState = state;
    m_testMessage = message;
    Q_EMIT testChanged();
}

void AiSettingsController::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}
