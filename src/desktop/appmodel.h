#pragma once

#include "core/prompt.h"
#include "desktop/notice.h"
#include "desktop/qmlinstance.h"
#include "desktop/runoutcome.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class AppSettings;
class AuthService;
class EventLog;
class PromptRunner;
class PromptStore;
class Presenter;
class TextBridge;

// The conductor of a run: it takes a prompt, fetches the selection of the application the user works in
// (or the scratch pad), asks the model, and pastes the answer or keeps it for the result card. It also
// holds what the sidebar shows around runs: the notice, the search text and the scratch pad.
class AppModel : public QObject, public QmlInstance<AppModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString runningId READ runningIdText NOTIFY runningIdChanged)
    Q_PROPERTY(bool hasOutcome READ hasOutcome NOTIFY outcomeChanged)
    Q_PROPERTY(RunOutcome outcome READ outcomeValue NOTIFY outcomeChanged)
    Q_PROPERTY(Notice notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool scratchOpen READ scratchOpen WRITE setScratchOpen NOTIFY scratchOpenChanged)
    Q_PROPERTY(QString scratchText READ scratchText WRITE setScratchText NOTIFY scratchTextChanged)
    Q_PROPERTY(bool accessibilityOk READ accessibilityOk NOTIFY accessibilityOkChanged)

public:
    struct Parts
    {
        AppSettings &settings;
        AuthService &auth;
        PromptStore &prompts;
        PromptRunner &ai;
        TextBridge &bridge;
        EventLog &events;
        Presenter &presenter;
    };

    explicit AppModel(Parts parts, QObject *parent = nullptr);

    // Runs `prompt` on the selection (or the scratch pad when started in the sidebar); `fromHotkey` marks a
    // start from outside the sidebar, `via` names the source for analytics.
    [[nodiscard]] QCoro::Task<> run(Prompt prompt, bool fromHotkey, std::optional<QString> via = std::nullopt);
    // The hot keys: starts the prompt at `index` of the list and returns at once.
    void runPrompt(int index);
    // The sidebar's prompt list: the same run, started inside the sidebar; an unknown id does nothing.
    Q_INVOKABLE void runFromSidebar(const QString &promptId);

    // Pastes the outcome over the last application's selection; with nothing selected there, it pastes
    // nothing and says so in the notice.
    [[nodiscard]] QCoro::Task<> replaceWithOutcome();
    [[nodiscard]] QCoro::Task<> undoOutcome();
    [[nodiscard]] static QString replaceNeedsSelectionText()
    {
        return QStringLiteral("Select the text to replace, then click Replace.");
    }
    Q_INVOKABLE void useOutcomeAsInput();
    // The result card's close button.
    Q_INVOKABLE void clearOutcome();
    // Drops what came from the account that is gone: the result and the notice.
    void reset();

    [[nodiscard]] const std::optional<QString> &runningId() const { return m_runningId; }
    [[nodiscard]] const std::optional<RunOutcome> &outcome() const { return m_outcome; }
    [[nodiscard]] bool hasOutcome() const { return m_outcome.has_value(); }
    [[nodiscard]] const Notice &notice() const { return m_notice; }
    void setNotice(Notice notice);
    [[nodiscard]] QString search() const { return m_search; }
    void setSearch(const QString &search);
    [[nodiscard]] bool scratchOpen() const { return m_scratchOpen; }
    void setScratchOpen(bool open);
    [[nodiscard]] QString scratchText() const { return m_scratchText; }
    void setScratchText(const QString &text);
    [[nodiscard]] bool accessibilityOk() const { return m_accessibilityOk; }

Q_SIGNALS:
    void runningIdChanged();
    void outcomeChanged();
    void noticeChanged();
    void searchChanged();
    void scratchOpenChanged();
    void scratchTextChanged();
    void accessibilityOkChanged();

private:
    void setRunningId(std::optional<QString> id);
    void setOutcome(std::optional<RunOutcome> outcome);
    void setAccessibilityOk(bool ok);
    // The notice, and the same text on the heads-up display when the run is quiet.
    void fail(const QString &text, bool quiet);

    [[nodiscard]] QString runningIdText() const { return m_runningId.value_or(QString()); }
    [[nodiscard]] RunOutcome outcomeValue() const { return m_outcome.value_or(RunOutcome()); }

    Parts m_parts;
    std::optional<QString> m_runningId;
    std::optional<RunOutcome> m_outcome;
    Notice m_notice;
    QString m_search;
    bool m_scratchOpen = false;
    QString m_scratchText;
    bool m_accessibilityOk;
    QTimer m_trustTimer;
};
