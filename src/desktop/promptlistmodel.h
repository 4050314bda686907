#pragma once

#include "desktop/qmlinstance.h"

#include <QAbstractListModel>
#include <QtQmlIntegration/qqmlintegration.h>

class AppModel;
class PromptStore;

// The account's prompts as the views list them, in the store's order, with what each row shows beside the
// prompt: its hot key (the first nine) and whether it is the one running.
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
        IconRole,
        TemplateKeyRole, // empty for the user's own prompts
        HotKeyLabelRole, // "Ctrl+Alt+1" … "Ctrl+Alt+9", empty from the tenth on
        RunningRole,
    };
    Q_ENUM(Role)

    PromptListModel(PromptStore &prompts, AppModel &model, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    void runningChanged();

    PromptStore &m_prompts;
    AppModel &m_model;
    QString m_running; // the id whose row shows as running
};
