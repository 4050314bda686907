#pragma once

#include "core/prompt.h"
#include "desktop/promptfiltermodel.h"
#include "desktop/qmlinstance.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

class AppModel;
class AppSettings;
class EventLog;
class PromptListModel;
class PromptStore;
class UsageService;

// The signed-in sidebar as its view shows it: the searched prompt list with a keyboard selection, the
// rows' actions (run, edit, duplicate, move, delete after a confirmation), the empty state, the welcome
// card and accessibility banner, and the footer naming the AI in use. Every rule lives here; the view binds.
class SidebarViewModel : public QObject, public QmlInstance<SidebarViewModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(PromptFilterModel *prompts READ prompts CONSTANT)
    Q_PROPERTY(ListState listState READ listState NOTIFY listChanged)
    Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY listChanged)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY listChanged)
    Q_PROPERTY(bool offersRetry READ offersRetry NOTIFY listChanged)
    Q_PROPERTY(QString staleNote READ staleNote NOTIFY listChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY listChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectionChanged)
    // The row menu's prompt and which of its moves can be made.
    Q_PROPERTY(QString menuPromptId READ menuPromptId NOTIFY menuChanged)
    Q_PROPERTY(bool menuCanMoveUp READ menuCanMoveUp NOTIFY menuChanged)
    Q_PROPERTY(bool menuCanMoveDown READ menuCanMoveDown NOTIFY menuChanged)
    Q_PROPERTY(bool deletePending READ deletePending NOTIFY deleteChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY deleteChanged)
    Q_PROPERTY(bool welcomeShown READ welcomeShown NOTIFY welcomeChanged)
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY bannerChanged)
    Q_PROPERTY(QString footerSource READ footerSource NOTIFY footerChanged)
    Q_PROPERTY(QString footerStatus READ footerStatus NOTIFY footerChanged)
    // The fixed words of the view.
    Q_PROPERTY(QString searchLabel MEMBER searchLabel CONSTANT)
    Q_PROPERTY(QString clearSearchLabel MEMBER clearSearchLabel CONSTANT)
    Q_PROPERTY(QString tourLabel MEMBER tourLabel CONSTANT)
    Q_PROPERTY(QString newPromptLabel MEMBER newPromptLabel CONSTANT)
    Q_PROPERTY(QString settingsLabel MEMBER settingsLabel CONSTANT)
    Q_PROPERTY(QString runHelp MEMBER runHelp CONSTANT)
    Q_PROPERTY(QString editHelp MEMBER editHelp CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString retryLabel MEMBER retryLabel CONSTANT)
    Q_PROPERTY(QString deleteMessage MEMBER deleteMessage CONSTANT)
    Q_PROPERTY(QString footerHelp MEMBER footerHelp CONSTANT)
    Q_PROPERTY(QString bannerText MEMBER bannerText CONSTANT)
    Q_PROPERTY(QString bannerButton MEMBER bannerButton CONSTANT)
    Q_PROPERTY(QString bannerHint MEMBER bannerHint CONSTANT)
    Q_PROPERTY(QString welcomeTitle MEMBER welcomeTitle CONSTANT)
    Q_PROPERTY(QStringList welcomeSymbols MEMBER welcomeSymbols CONSTANT)
    Q_PROPERTY(QStringList welcomeSteps MEMBER welcomeSteps CONSTANT)
    Q_PROPERTY(QString welcomeDone MEMBER welcomeDone CONSTANT)
    Q_PROPERTY(QString welcomeSettings MEMBER welcomeSettings CONSTANT)

public:
    enum class ListState {
        Loading, // the first sync runs and nothing is cached: a spinner
        Prompts, // the list (possibly with nothing matching the search)
        Empty, // no prompts: the empty state
    };
    Q_ENUM(ListState)

    enum class SettingsTab { General, AI };

    struct Parts
    {
        AppModel &model;
        PromptStore &store;
        PromptListModel &list;
        AppSettings &settings;
        UsageService &usage;
        EventLog &events;
        std::function<void(const std::optional<Prompt> &)> openEditor; // none: a new prompt
        std::function<void(SettingsTab)> openSettings;
        std::function<void()> showTour;
        std::function<void()> hideSidebar;
        std::function<void()> requestTrust;
        // The keyboard goes back to the user's application (a run starts while the panel has it).
        std::function<void()> endTyping;
    };

    explicit SidebarViewModel(Parts parts, QObject *parent = nullptr);

    [[nodiscard]] PromptFilterModel *prompts() { return &m_filter; }
    [[nodiscard]] ListState listState() const;
    // "No prompts match “…”" while a search matches nothing, else empty.
    [[nodiscard]] QString noMatchText() const;
    // The store's error, or the invitation to make a first prompt.
    [[nodiscard]] QString emptyDetail() const;
    [[nodiscard]] bool offersRetry() const;
    // Above the saved prompts when the account's list could not be fetched: they may be out of date.
    [[nodiscard]] QString staleNote() const;
    [[nodiscard]] bool searching() const;
    // The keyboard's row in the searched list; -1 when none.
    [[nodiscard]] int selectedRow() const;
    [[nodiscard]] QString menuPromptId() const { return m_menuId; }
    // Only on the whole list, and not past its ends.
    [[nodiscard]] bool menuCanMoveUp() const;
    [[nodiscard]] bool menuCanMoveDown() const;
    [[nodiscard]] bool deletePending() const { return m_pendingDelete.has_value(); }
    [[nodiscard]] QString deleteTitle() const; // "Delete “Title”?"
    [[nodiscard]] bool welcomeShown() const;
    [[nodiscard]] bool bannerShown() const;
    [[nodiscard]] QString footerSource() const;
    [[nodiscard]] QString footerStatus() const; // "47 of 50 left today", or "Your API key"

    // A row clicked (a row that waits for another run ignores it) and the row menu's actions, by prompt id.
    Q_INVOKABLE void run(const QString &promptId);
    // The row menu is about to open for `promptId`.
    Q_INVOKABLE void openMenu(const QString &promptId);
    Q_INVOKABLE void edit(const QString &promptId);
    Q_INVOKABLE void duplicate(const QString &promptId);
    Q_INVOKABLE void move(const QString &promptId, int step);
    Q_INVOKABLE void requestDelete(const QString &promptId);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();

    // The keyboard in the search field: arrows move the selection through the searched list, Enter runs
    // it, Escape clears the search and, when there is none, hides the sidebar.
    Q_INVOKABLE void moveSelection(int step);
    Q_INVOKABLE void select(int row);
    Q_INVOKABLE void runSelected();
    Q_INVOKABLE void escape();
    Q_INVOKABLE void clearSearch();

    // The header, the empty state, the footer, the cards.
    Q_INVOKABLE void newPrompt();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openAiSettings();
    Q_INVOKABLE void showTour();
    Q_INVOKABLE void hide();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void dismissWelcome();
    Q_INVOKABLE void allowAccess();

    // The parts of duplicate and delete that wait for the server, for tests to await.
    [[nodiscard]] QCoro::Task<> duplicateNow(QString promptId);
    [[nodiscard]] QCoro::Task<> deleteNow(Prompt prompt);

    const QString searchLabel = QStringLiteral("Search prompts");
    const QString clearSearchLabel = QStringLiteral("Clear search");
    const QString tourLabel = QStringLiteral("Take the tour");
    const QString newPromptLabel = QStringLiteral("New prompt");
    const QString settingsLabel = QStringLiteral("Settings & stats");
    const QString runHelp = QStringLiteral("Run on selected text");
    const QString editHelp = QStringLiteral("Edit prompt");
    const QString emptyTitle = QStringLiteral("No prompts yet");
    const QString retryLabel = QStringLiteral("Try again");
    const QString deleteMessage = QStringLiteral("This removes it from all your computers.");
    const QString footerHelp = QStringLiteral("Change AI model");
    const QString bannerText
        = QStringLiteral("Allow Accessibility so Scrivlo can read and replace the text you select.");
    const QString bannerButton = QStringLiteral("Allow access");
    const QString bannerHint
        = QStringLiteral("Already switched on? Click Allow access anyway, then turn Scrivlo on again in the list.");
    const QString welcomeTitle = QStringLiteral("How to use Scrivlo");
    const QStringList welcomeSymbols{QStringLiteral("cursorarrow.rays"), QStringLiteral("keyboard"),
                                     QStringLiteral("number"),
                                     QStringLiteral("rectangle.portrait.righthalf.inset.filled")};
    // Rich text: the keys are bold.
    const QStringList welcomeSteps{
        QStringLiteral("Select text in any app, then click a prompt below."),
        QStringLiteral("Press <b>Ctrl+Alt+Space</b> in any app to open or hide this sidebar."),
        QStringLiteral("Press <b>Ctrl+Alt+1 … 9</b> to run a prompt on your selection without opening anything."),
        QStringLiteral(
            "Can't see the tray icon? Point at the faint tab on the right edge of your screen and click it."),
    };
    const QString welcomeDone = QStringLiteral("Got it");
    const QString welcomeSettings = QStringLiteral("Settings");

Q_SIGNALS:
    void listChanged();
    void selectionChanged();
    void deleteChanged();
    void menuChanged();
    void welcomeChanged();
    void bannerChanged();
    void footerChanged();

private:
    [[nodiscard]] std::optional<Prompt> find(const QString &promptId) const;
    [[nodiscard]] QString idAt(int row) const;
    void searchChanged();

    Parts m_parts;
    PromptFilterModel m_filter;
    QString m_selectedId;
    QString m_menuId;
    std::optional<Prompt> m_pendingDelete;
};
