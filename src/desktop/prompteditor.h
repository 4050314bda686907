#pragma once

#include "core/prompt.h"
#include "desktop/symbollistmodel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class EventLog;
class PromptStore;

// The prompt editor's form: a private copy of the prompt (the draft) that the fields change, written to the
// prompt store only by save, so that nothing changes while the user types. One per editor window; it asks
// its window to close (closeRequested) after a save or a delete, or on Cancel.
class PromptEditor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app for each editor window")
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString saveLabel READ saveLabel CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY draftChanged)
    Q_PROPERTY(QString instruction READ instruction WRITE setInstruction NOTIFY draftChanged)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY draftChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY draftChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool showIcons READ showIcons WRITE setShowIcons NOTIFY showIconsChanged)
    Q_PROPERTY(bool confirmDelete READ confirmDelete WRITE setConfirmDelete NOTIFY confirmDeleteChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY draftChanged)
    Q_PROPERTY(QStringList icons READ icons CONSTANT)
    Q_PROPERTY(SymbolListModel *iconChoices READ iconChoices CONSTANT)
    // The fixed words.
    Q_PROPERTY(QString iconLabel MEMBER iconLabel CONSTANT)
    Q_PROPERTY(QString nameLabel MEMBER nameLabel CONSTANT)
    Q_PROPERTY(QString namePlaceholder MEMBER namePlaceholder CONSTANT)
    Q_PROPERTY(QString instructionLabel MEMBER instructionLabel CONSTANT)
    Q_PROPERTY(QString instructionHint MEMBER instructionHint CONSTANT)
    Q_PROPERTY(QString deleteLabel MEMBER deleteLabel CONSTANT)
    Q_PROPERTY(QString cancelLabel MEMBER cancelLabel CONSTANT)
    Q_PROPERTY(QString deleteMessage MEMBER deleteMessage CONSTANT)

public:
    // `original` is the prompt to edit, none for a new one.
    PromptEditor(PromptStore &store, EventLog &events, std::optional<Prompt> original, QObject *parent = nullptr);

    [[nodiscard]] bool isNew() const { return !m_original; }
    [[nodiscard]] QString heading() const;
    [[nodiscard]] QString saveLabel() const;
    [[nodiscard]] const Prompt &draft() const { return m_draft; }
    [[nodiscard]] QString title() const { return m_draft.title; }
    void setTitle(const QString &title);
    [[nodiscard]] QString instruction() const { return m_draft.instruction; }
    void setInstruction(const QString &instruction);
    [[nodiscard]] QString icon() const { return m_draft.icon; }
    [[nodiscard]] QString iconName() const; // the icon in words, as a screen reader says it
    // Only a name of the icon grid is taken; choosing one closes the grid.
    void setIcon(const QString &icon);
    // Title and instruction both hold more than white space, and no save is running.
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool showIcons() const { return m_showIcons; }
    void setShowIcons(bool show);
    [[nodiscard]] bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool confirm);
    [[nodiscard]] QString deleteTitle() const; // "Delete “Title”?"
    [[nodiscard]] static QStringList icons();
    // The icons of the grid with their names in words.
    [[nodiscard]] SymbolListModel *iconChoices() const { return m_iconChoices; }

    // Return and the primary button: saves the trimmed draft; closes on success, shows the error otherwise.
    Q_INVOKABLE void save();
    // The confirmation's "Delete": removes the original (a new prompt has none to remove).
    Q_INVOKABLE void deleteOriginal();
    // Escape and "Cancel": closes, saving nothing.
    Q_INVOKABLE void cancel();

    // What save and deleteOriginal start, for tests to await.
    [[nodiscard]] QCoro::Task<> saveNow();
    [[nodiscard]] QCoro::Task<> deleteNow();

    const QString iconLabel = QStringLiteral("Icon");
    const QString nameLabel = QStringLiteral("Name");
    const QString namePlaceholder = QStringLiteral("e.g. Make it friendlier");
    const QString instructionLabel = QStringLiteral("Instruction");
    const QString instructionHint = QStringLiteral("Tell Scrivlo AI what to do with the selected text. For example: "
                                                   "“Rewrite this as a short LinkedIn post with one emoji.”");
    const QString deleteLabel = QStringLiteral("Delete");
    const QString cancelLabel = QStringLiteral("Cancel");
    const QString deleteMessage = QStringLiteral("This removes it from all your computers.");

Q_SIGNALS:
    void draftChanged();
    void canSaveChanged();
    void busyChanged();
    void errorChanged();
    void showIconsChanged();
    void confirmDeleteChanged();
    void closeRequested();

private:
    void setBusy(bool busy);
    void setError(const QString &error);
    void draftEdited();

    PromptStore &m_store;
    EventLog &m_events;
    std::optional<Prompt> m_original;
    Prompt m_draft;
    bool m_busy = false;
    QString m_error;
    bool m_showIcons = false;
    bool m_confirmDelete = false;
    bool m_canSave = false;
    SymbolListModel *m_iconChoices;
};
