#include "desktop/appmodel.h"

#include "cloud/authservice.h"
#include "cloud/promptstore.h"
#include "core/apperror.h"
#include "core/appsettings.h"
#include "core/config.h"
#include "core/eventlog.h"
#include "core/http.h"
#include "core/promptrunner.h"
#include "core/timesaved.h"
#include "core/usageservice.h"
#include "desktop/presenter.h"
#include "desktop/textbridge.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

constexpr double kShortHud = 1.8;
constexpr double kProblemHud = 3.5;
const QString kProblemSymbol = QStringLiteral("exclamationmark.circle");
const QString kDoneSymbol = QStringLiteral("checkmark.circle.fill");
const QString kFromRun = QStringLiteral("other");

void detach(QCoro::Task<> task)
{
    task.then([] {}, [](const std::exception &) {});
}

qint64 wordCount(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return text.split(whitespace, Qt::SkipEmptyParts).size();
}

} // namespace

namespace SettingsTabs {

QString rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::General:
        return QStringLiteral("general");
    case SettingsTab::AI:
        return QStringLiteral("ai");
    case SettingsTab::Stats:
        return QStringLiteral("stats");
    case SettingsTab::IPhone:
        return QStringLiteral("iphone");
    case SettingsTab::Account:
        return QStringLiteral("account");
    }
    return {};
}

std::optional<SettingsTab> fromRawValue(const QString &raw)
{
    for (const SettingsTab tab :
         {SettingsTab::General, SettingsTab::AI, SettingsTab::Stats, SettingsTab::IPhone, SettingsTab::Account})
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

} // namespace SettingsTabs

AppModel::AppModel(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
    , m_accessibilityOK(parts.bridge.isTrusted())
{
    m_trustTimer.setInterval(1500);
    connect(&m_trustTimer, &QTimer::timeout, this, &AppModel::pollTrust);
    m_trustTimer.start();
}

void AppModel::pollTrust()
{
    const bool trusted = m_parts.bridge.isTrusted();
    if (trusted != m_accessibilityOK) {
        m_accessibilityOK = trusted;
        Q_EMIT accessibilityOKChanged();
    }
}

QString AppModel::keepEdgeWhitespace(const QString &input, const QString &answer)
{
    qsizetype leading = 0;
    while (leading < input.size() && input.at(leading).isSpace())
        ++leading;
    if (leading == input.size())
        return answer; // only whitespace, or nothing
    qsizetype trailing = 0;
    while (input.at(input.size() - 1 - trailing).isSpace())
        ++trailing;
    return input.left(leading) + answer + input.right(trailing);
}

void AppModel::fail(const QString &text, bool quiet)
{
    setNotice(Notice::error(text));
    if (quiet)
        m_parts.presenter.showHud({text, kProblemSymbol, false, kProblemHud});
}

QCoro::Task<> AppModel::run(Prompt prompt, bool fromHotkey, std::optional<QString> via)
{
    if (m_runningID)
        co_return; // one run at a time
    const bool quiet = fromHotkey && !m_parts.presenter.sidebarVisible();
    if (!m_parts.auth.user()) {
        m_parts.presenter.showSidebar(kFromRun); // which shows the sign-in view
        co_return;
    }
    setNotice({});
    const bool useScratch = !fromHotkey && m_scratchOpen && !m_scratchText.trimmed().isEmpty();
    setRunningID(prompt.id);
    // Whatever happens below, the run ends.
    const auto finished = qScopeGuard([this] { setRunningID(std::nullopt); });

    QString input;
    std::optional<QString> appName;
    if (useScratch) {
        input = m_scratchText;
    } else {
        if (!m_parts.bridge.isTrusted()) {
            if (m_accessibilityOK) {
                m_accessibilityOK = false;
                Q_EMIT accessibilityOKChanged();
            }
            fail(QStringLiteral("Scrivlo needs Accessibility access to read your selected text."), quiet);
            co_return;
        }
        const std::optional<QString> captured = co_await m_parts.bridge.captureSelection();
        if (!captured || captured->trimmed().isEmpty()) {
            fail(QStringLiteral("Select some text in any app first, then pick a prompt."), quiet);
            co_return;
        }
        input = *captured;
        if (const auto &app = m_parts.bridge.lastApp(); app && !app->windowClass.isEmpty())
            appName = app->windowClass;
    }

    if (quiet)
        m_parts.presenter.showHud({prompt.title + u'…', prompt.icon, true, std::nullopt});
    QElapsedTimer clock;
    clock.start();
    RunResult result;
    std::optional<AppError> error;
    try {
        result = co_await m_parts.ai.run(prompt.instruction, input.trimmed());
    } catch (const AppError &thrown) {
        error = thrown;
    } catch (const std::exception &thrown) {
        error = AppError::message(describeError(thrown));
    }

    if (error && error->isLimit()) {
        setNotice(Notice::limit(error->text()));
        if (quiet) {
            m_parts.presenter.showHud(
                {QStringLiteral("Daily limit reached"), QStringLiteral("hourglass"), false, kShortHud});
            m_parts.presenter.showSidebar(kFromRun);
        }
        m_parts.events.log(QStringLiteral("limit_reached"));
    } else if (error) {
        fail(error->text(), quiet);
        m_parts.events.log(QStringLiteral("prompt_run_failed"),
                           {{QStringLiteral("provider"), m_parts.settings.providerId()}});
    } else {
        const QString paste = keepEdgeWhitespace(input, result.output);
        bool replaced = false;
        if (!useScratch && m_parts.settings.autoReplace())
            replaced = co_await m_parts.bridge.replaceSelection(paste);
        setOutcome(RunOutcome{prompt.title, result.output, appName, replaced, !useScratch, result.secondsSaved});
        if (quiet && replaced) {
            m_parts.presenter.showHud(
                {QStringLiteral("Done · ~") + TimeSaved::format(result.secondsSaved) + QStringLiteral(" saved"),
                 kDoneSymbol, false, kShortHud});
        } else if (quiet) {
            // Not in place: the result card shows it.
            m_parts.presenter.showHud({QStringLiteral("Done"), kDoneSymbol, false, kShortHud});
            m_parts.presenter.showSidebar(kFromRun);
        }
        const QString source = via ? *via
            : useScratch           ? QStringLiteral("scratchpad")
            : fromHotkey           ? QStringLiteral("hotkey")
                                   : QStringLiteral("sidebar");
        m_parts.events.log(QStringLiteral("prompt_run"),
                           {{QStringLiteral("prompt"), prompt.templateKey.value_or(QStringLiteral("custom"))},
                            {QStringLiteral("source"), source},
                            {QStringLiteral("provider"), m_parts.settings.providerId()},
                            {QStringLiteral("tokens"), result.tokens},
                            {QStringLiteral("seconds_saved"), result.secondsSaved},
                            {QStringLiteral("duration_ms"), clock.elapsed()},
                            {QStringLiteral("input_words"), wordCount(input)}});
    }
}

void AppModel::runPrompt(int index)
{
    const QList<Prompt> &prompts = m_parts.prompts.prompts();
    if (index < 0 || index >= prompts.size()) {
        m_parts.presenter.showHud(
            {QStringLiteral("No prompt %1 yet").arg(index + 1), kProblemSymbol, false, kShortHud});
        return;
    }
    detach(run(prompts[index], true));
}

void AppModel::runPromptFromSidebar(int index)
{
    const QList<Prompt> &prompts = m_parts.prompts.prompts();
    if (index >= 0 && index < prompts.size())
        detach(run(prompts[index], false));
}

QCoro::Task<> AppModel::replaceWithOutcome()
{
    if (!m_outcome)
        co_return;
    RunOutcome next = *m_outcome;
    const bool replaced = co_await m_parts.bridge.replaceSelection(next.output);
    if (!replaced)
        co_return;
    next.replaced = true;
    next.fromSelection = true;
    setOutcome(next);
}

QCoro::Task<> AppModel::undoOutcome()
{
    if (!m_outcome)
        co_return;
    RunOutcome next = *m_outcome;
    co_await m_parts.bridge.undoLastPaste(); // nothing is sent when the application is gone
    next.replaced = false;
    next.fromSelection = true;
    setOutcome(next);
}

void AppModel::useOutcomeAsInput()
{
    if (!m_outcome)
        return;
    setScratchText(m_outcome->output);
    setScratchOpen(true);
    setOutcome(std::nullopt);
}

QCoro::Task<> AppModel::didSignIn()
{
    if (m_parts.auth.user())
        m_parts.prompts.loadCache();
    if (!m_parts.settings.tourDone())
        m_parts.presenter.showTour();
    // Both start now and run side by side.
    QCoro::Task<> sync = m_parts.prompts.sync();
    QCoro::Task<> usage = m_parts.usage.refresh();
    try {
        co_await sync;
        co_await usage;
    } catch (const std::exception &) {
        // The prompt store keeps its own error; statistics simply stay as they were.
    }
    if (!m_promptRefreshTimer) {
        m_promptRefreshTimer = new QTimer(this);
        m_promptRefreshTimer->setInterval(std::chrono::seconds(600));
        connect(m_promptRefreshTimer, &QTimer::timeout, this, [this] { detach(m_parts.prompts.refreshIfStale(300)); });
        m_promptRefreshTimer->start();
    }
}

QCoro::Task<> AppModel::signOut()
{
    m_parts.events.log(QStringLiteral("logout"));
    co_await m_parts.auth.signOut();
    forgetAccount();
}

void AppModel::forgetAccount()
{
    m_parts.prompts.clear();
    m_parts.usage.clear();
    setOutcome(std::nullopt);
    setNotice({});
    m_parts.presenter.closeWindows();
}

QCoro::Task<> AppModel::deleteAccount()
{
    if (!m_parts.auth.user())
        co_return;
    const QString uid = m_parts.auth.user()->uid;
    const QString token = co_await m_parts.auth.token();
    const HTTP::Headers headers{{"Authorization", "Bearer " + token.toUtf8()}};
    const HTTP::Response response
        = co_await HTTP::json(Config::serverEndpoint(QStringLiteral("api/account/delete")), QByteArrayLiteral("POST"),
                              headers, QJsonValue(QJsonObject()), 45);
    if (response.status != 200)
        throw AppError::message(HTTP::errorMessage(response.body)
                                    .value_or(QStringLiteral("Couldn't delete your account. Please try again.")));
    PromptStore::deleteCache(uid);
    m_parts.settings.remove(QStringLiteral("tourDone")); // the next account sees the tour again
    co_await signOut();
}

void AppModel::setRunningID(std::optional<QString> id)
{
    if (id == m_runningID)
        return;
    m_runningID = std::move(id);
    Q_EMIT runningIDChanged();
}

void AppModel::setOutcome(std::optional<RunOutcome> outcome)
{
    if (outcome == m_outcome)
        return;
    m_outcome = std::move(outcome);
    Q_EMIT outcomeChanged();
}

void AppModel::setNotice(Notice notice)
{
    if (notice == m_notice)
        return;
    m_notice = std::move(notice);
    Q_EMIT noticeChanged();
}

void AppModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    Q_EMIT searchChanged();
}

void AppModel::setScratchOpen(bool open)
{
    if (open == m_scratchOpen)
        return;
    m_scratchOpen = open;
    Q_EMIT scratchOpenChanged();
}

void AppModel::setScratchText(const QString &text)
{
    if (text == m_scratchText)
        return;
    m_scratchText = text;
    Q_EMIT scratchTextChanged();
}

void AppModel::setSettingsTab(SettingsTab tab)
{
    if (tab == m_settingsTab)
        return;
    m_settingsTab = tab;
    Q_EMIT settingsTabChanged();
}

void AppModel::setSettingsTabText(const QString &raw)
{
    if (const auto tab = SettingsTabs::fromRawValue(raw))
        setSettingsTab(*tab);
}

QVariantMap AppModel::outcomeMap() const
{
    if (!m_outcome)
        return {};
    return {{QStringLiteral("promptTitle"), m_outcome->promptTitle},
            {QStringLiteral("output"), m_outcome->output},
            {QStringLiteral("appName"), m_outcome->appName.value_or(QString())},
            {QStringLiteral("replaced"), m_outcome->replaced},
            {QStringLiteral("fromSelection"), m_outcome->fromSelection},
            {QStringLiteral("secondsSaved"), m_outcome->secondsSaved},
            {QStringLiteral("timeSaved"), TimeSaved::format(m_outcome->secondsSaved)}};
}

QString AppModel::noticeKind() const
{
    switch (m_notice.kind) {
    case Notice::Kind::None:
        return QStringLiteral("none");
    case Notice::Kind::Info:
        return QStringLiteral("info");
    case Notice::Kind::Error:
        return QStringLiteral("error");
    case Notice::Kind::Limit:
        return QStringLiteral("limit");
    }
    return {};
}
