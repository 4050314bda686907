#pragma once

#include "core/prompt.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <optional>

class AppSettings;
class AuthService;
class EventLog;
class PromptRunner;
class PromptStore;
class Presenter;
class TextBridge;
class UsageService;

// The last run's result, as the result card shows it.
struct RunOutcome
{
    QString promptTitle;
    QString output; // the cleaned answer, without the edge whitespace a replacement adds
    std::optional<QString> appName;
    bool replaced = false;
    bool fromSelection = false;
    qint64 secondsSaved = 0;
    friend bool operator==(const RunOutcome &, const RunOutcome &) = default;
};

// The message the sidebar shows.
struct Notice
{
    enum class Kind { None, Info, Error, Limit };
    Kind kind = Kind::None;
    QString text;

    [[nodiscard]] static Notice info(QString text) { return {Kind::Info, std::move(text)}; }
    [[nodiscard]] static Notice error(QString text) { return {Kind::Error, std::move(text)}; }
    [[nodiscard]] static Notice limit(QString text) { return {Kind::Limit, std::move(text)}; }
    friend bool operator==(const Notice &, const Notice &) = default;
};

// The tabs of the settings window, in their order.
enum class SettingsTab { General, AI, Stats, IPhone, Account };
namespace SettingsTabs {
[[nodiscard]] QString rawValue(SettingsTab tab);
[[nodiscard]] std::optional<SettingsTab> fromRawValue(const QString &raw);
} // namespace SettingsTabs

// The application's central state and the conductor of a run: it takes a prompt, fetches the selection of
// the application the user works in (or the scratch pad), asks the model, and pastes the answer or keeps it
// for the result card; it also holds the notice, the scratch pad and the steps after sign-in and sign-out.
class AppModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString runningID READ runningIDText NOTIFY runningIDChanged)
    Q_PROPERTY(QVariantMap outcome READ outcomeMap NOTIFY outcomeChanged)
    Q_PROPERTY(QString noticeKind READ noticeKind NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool scratchOpen READ scratchOpen WRITE setScratchOpen NOTIFY scratchOpenChanged)
    Q_PROPERTY(QString scratchText READ scratchText WRITE setScratchText NOTIFY scratchTextChanged)
    Q_PROPERTY(bool accessibilityOK READ accessibilityOK NOTIFY accessibilityOKChanged)
    Q_PROPERTY(QString settingsTab READ settingsTabText WRITE setSettingsTabText NOTIFY settingsTabChanged)

public:
    struct Parts
    {
        AppSettings &settings;
        AuthService &auth;
        PromptStore &prompts;
        UsageService &usage;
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
    Q_INVOKABLE void runPrompt(int index);
    // The sidebar's prompt list: the same run, started inside the sidebar.
    Q_INVOKABLE void runPromptFromSidebar(int index);

    [[nodiscard]] QCoro::Task<> replaceWithOutcome();
    [[nodiscard]] QCoro::Task<> undoOutcome();
    Q_INVOKABLE void useOutcomeAsInput();

    [[nodiscard]] QCoro::Task<> didSignIn();
    [[nodiscard]] QCoro::Task<> signOut();
    // What signing out leaves behind in this process, when the account was signed out elsewhere.
    void forgetAccount();
    // Throws AppError; nothing changes unless the server deleted the account.
    [[nodiscard]] QCoro::Task<> deleteAccount();

    // The answer between the input's leading and trailing whitespace.
    [[nodiscard]] static QString keepEdgeWhitespace(const QString &input, const QString &answer);

    [[nodiscard]] const std::optional<QString> &runningID() const { return m_runningID; }
    [[nodiscard]] const std::optional<RunOutcome> &outcome() const { return m_outcome; }
    // The outcome as the views and the status read it; empty without one.
    [[nodiscard]] QVariantMap outcomeMap() const;
    [[nodiscard]] const Notice &notice() const { return m_notice; }
    void setNotice(Notice notice);
    [[nodiscard]] QString search() const { return m_search; }
    void setSearch(const QString &search);
    [[nodiscard]] bool scratchOpen() const { return m_scratchOpen; }
    void setScratchOpen(bool open);
    [[nodiscard]] QString scratchText() const { return m_scratchText; }
    void setScratchText(const QString &text);
    [[nodiscard]] bool accessibilityOK() const { return m_accessibilityOK; }
    [[nodiscard]] SettingsTab settingsTab() const { return m_settingsTab; }
    void setSettingsTab(SettingsTab tab);

Q_SIGNALS:
    void runningIDChanged();
    void outcomeChanged();
    void noticeChanged();
    void searchChanged();
    void scratchOpenChanged();
    void scratchTextChanged();
    void accessibilityOKChanged();
    void settingsTabChanged();

private:
    void setRunningID(std::optional<QString> id);
    void setOutcome(std::optional<RunOutcome> outcome);
    void pollTrust();
    // The notice, and the same text on the heads-up display when the run is quiet.
    void fail(const QString &text, bool quiet);

    [[nodiscard]] QString runningIDText() const { return m_runningID.value_or(QString()); }
    [[nodiscard]] QString noticeKind() const;
    [[nodiscard]] QString noticeText() const { return m_notice.text; }
    [[nodiscard]] QString settingsTabText() const { return SettingsTabs::rawValue(m_settingsTab); }
    void setSettingsTabText(const QString &raw);

    Parts m_parts;
    std::optional<QString> m_runningID;
    std::optional<RunOutcome> m_outcome;
    Notice m_notice;
    QString m_search;
    bool m_scratchOpen = false;
    QString m_scratchText;
    bool m_accessibilityOK;
    SettingsTab m_settingsTab = SettingsTab::General;
    QTimer m_trustTimer;
    QTimer *m_promptRefreshTimer = nullptr;
};
