#include "desktop/appmodel.h"

#include "cloud/authservice.h"
#include "cloud/promptstore.h"
#include "core/apperror.h"
#include "core/appsettings.h"
#include "core/eventlog.h"
#include "core/log.h"
#include "core/promptrunner.h"
#include "core/textedges.h"
#include "core/timesaved.h"
#include "desktop/presenter.h"
#include "desktop/textbridge.h"
#include "platform/desktopentries.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

constexpr double kShortHud = 1.8;
constexpr double kProblemHud = 3.5;
const QString kProblemSymbol = QStringLiteral("exclamationmark.circle");
const QString kDoneSymbol = QStringLiteral("checkmark.circle.fill");
const QString kFromRun = QStringLiteral("other");

qint64 wordCount(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return text.split(whitespace, Qt::SkipEmptyParts).size();
}

} // namespace

AppModel::AppModel(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
    , m_accessibilityOk(parts.bridge.isTrusted())
{
    m_trustTimer.setInterval(1500);
    connect(&m_trustTimer, &QTimer::timeout, this, [this] { setAccessibilityOk(m_parts.bridge.isTrusted()); });
    m_trustTimer.start();
}

void AppModel::setAccessibilityOk(bool ok)
{
    if (ok == m_accessibilityOk)
        return;
    m_accessibilityOk = ok;
    Q_EMIT accessibilityOkChanged();
}

void AppModel::fail(const QString &text, bool quiet)
{
    setNotice(Notice::error(text));
    if (quiet)
        m_parts.presenter.showHud({text, kProblemSymbol, false, kProblemHud});
}

QCoro::Task<> AppModel::run(Prompt prompt, bool fromHotkey, std::optional<QString> via)
{
    if (m_runningId)
        co_return; // one run at a time
    const bool quiet = fromHotkey && !m_parts.presenter.sidebarVisible();
    if (!m_parts.auth.user()) {
        m_parts.presenter.showSidebar(kFromRun); // which shows the sign-in view
        co_return;
    }
    setNotice({});
    const bool useScratch = !fromHotkey && m_scratchOpen && !m_scratchText.trimmed().isEmpty();
    setRunningId(prompt.id);
    // Whatever happens below, the run ends.
    const auto finished = qScopeGuard([this] { setRunningId(std::nullopt); });

    QString input;
    std::optional<QString> appName;
    if (useScratch) {
        input = m_scratchText;
    } else {
        // Where the selection can be read but nothing pasted (Wayland), the answer goes to the result card.
        if (!m_parts.bridge.canRead()) {
            setAccessibilityOk(false);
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
            appName = app->windowClass; // named for the card once the answer is out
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
        qCWarning(lcDesktop).noquote() << "The run failed unexpectedly:" << Log::describe(thrown);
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
        const QString paste = TextEdges::keep(input, result.output);
        TextBridge::Paste pasted = TextBridge::Paste::NotSent;
        if (!useScratch && m_parts.settings.autoReplace())
            pasted = co_await m_parts.bridge.replaceSelection(paste);
        const bool replaced = pasted == TextBridge::Paste::Taken;
        const bool pasteFailed = pasted == TextBridge::Paste::Ignored;
        if (appName) {
            // What the user calls it ("Text Editor"), from its desktop entry; else its window class. The
            // first lookup reads every desktop entry: after the paste, not between the hot key and the model.
            if (const QString name = DesktopEntries::system().applicationName(*appName); !name.isEmpty())
                appName = name;
        }
        setOutcome(
            RunOutcome{prompt.title, result.output, appName, replaced, !useScratch, result.secondsSaved, pasteFailed});
        if (quiet && replaced) {
            m_parts.presenter.showHud(
                {QStringLiteral("Done · ~") + TimeSaved::format(result.secondsSaved) + QStringLiteral(" saved"),
                 kDoneSymbol, false, kShortHud, true});
        } else if (quiet) {
            // Not in place: the result card shows it.
            if (pasteFailed)
                m_parts.presenter.showHud({RunOutcome::pasteFailedText(), kProblemSymbol, false, kProblemHud});
            else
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
    Log::detach(run(prompts[index], true), "Hot-key run", lcDesktop());
}

void AppModel::runFromSidebar(const QString &promptId)
{
    for (const Prompt &prompt : m_parts.prompts.prompts())
        if (prompt.id == promptId)
            return Log::detach(run(prompt, false), "Sidebar run", lcDesktop());
}

QCoro::Task<> AppModel::replaceWithOutcome()
{
    if (!m_outcome)
        co_return;
    RunOutcome next = *m_outcome;
    // Only over a selection: after an Undo the restored text is no longer selected in most applications, and
    // a paste would put the answer beside it.
    const std::optional<QString> selected = co_await m_parts.bridge.captureSelection();
    if (!selected || selected->isEmpty()) {
        setNotice(Notice::info(replaceNeedsSelectionText()));
        co_return;
    }
    const TextBridge::Paste pasted = co_await m_parts.bridge.replaceSelection(next.output);
    if (pasted == TextBridge::Paste::NotSent)
        co_return;
    next.replaced = pasted == TextBridge::Paste::Taken;
    next.pasteFailed = pasted == TextBridge::Paste::Ignored;
    if (next.replaced)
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
    next.pasteFailed = false;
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

void AppModel::clearOutcome()
{
    setOutcome(std::nullopt);
}

void AppModel::reset()
{
    setOutcome(std::nullopt);
    setNotice({});
}

void AppModel::setRunningId(std::optional<QString> id)
{
    if (id == m_runningId)
        return;
    m_runningId = std::move(id);
    Q_EMIT runningIdChanged();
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
