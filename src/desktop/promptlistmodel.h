#pragma once

#include "core/prompt.h"
#include "desktop/qmlinstance.h"

#include <QAbstractListModel>
#include <QtQmlIntegration/qqmlintegration.h>

class AppModel;
class PromptStore;

// The account's prompts as the views list them, in the store's order, with what each row shows beside the
// prompt: its hot key (the first nine), whether it is the one running or waits while another runs, and
// whether it may move (only while the list is not searched). Changes reach the views as the smallest
// signals that describe them, so that a list scrolled far down stays where it is.
class PromptListModel : public QAbstractListModel, public QmlInstance<PromptListModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Role {
        PromptIdRole = Qt::UserRole + 1, // "promptId": QML reserves "id"
        TitleRole,
        InstructionRole,
        IconRole, // "symbol": buttons already have an "icon"
        TemplateKeyRole, // empty for the user's own prompts
        HotKeyLabelRole, // "Ctrl+Alt+1" … "Ctrl+Alt+9", empty from the tenth on
        RunningRole,
        DimmedRole, // another prompt runs: this row waits and ignores clicks
        CanMoveUpRole,
        CanMoveDownRole,
        SearchTextRole, // title and instruction, lower-cased, for the search
    };
    Q_ENUM(Role)

    PromptListModel(PromptStore &prompts, AppModel &model, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The prompt with that id, if it is in the list.
    [[nodiscard]] std::optional<Prompt> prompt(const QString &id) const;
    [[nodiscard]] int rowOf(const QString &id) const;

private:
    void promptsChanged();
    void runningChanged();
    void searchChanged();

    PromptStore &m_prompts;
    AppModel &m_model;
    QList<Prompt> m_rows; // what the views were last told
    QStringList m_searchText; // per row: title and instruction lower-cased, made once per change
    QString m_running; // the id whose row shows as running
    bool m_searching = false;
};
