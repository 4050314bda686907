#include "desktop/fileactionlistmodel.h"

#include "files/filemodel.h"

FileActionListModel::FileActionListModel(FileModel &files, QObject *parent)
    : QAbstractListModel(parent)
    , m_files(files)
{
    connect(&files, &FileModel::itemChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&files, &FileModel::runningChanged, this, [this] {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {RunningRole, EnabledRole});
    });
}

int FileActionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_files.actions().size());
}

QVariant FileActionListModel::data(const QModelIndex &index, int role) const
{
    const QList<FileAction> actions = m_files.actions();
    if (!index.isValid() || index.row() >= actions.size())
        return {};
    const FileAction &action = actions[index.row()];
    switch (role) {
    case ActionIdRole:
        return action.id;
    case Qt::DisplayRole:
    case TitleRole:
        return action.title;
    case IconRole:
        return action.icon;
    case UsesAIRole:
        return action.usesAI;
    case RunningRole:
        return m_files.running() == action.id;
    case EnabledRole:
        return !m_files.running().has_value();
    case HelpRole:
        return action.usesAI ? aiHelp : localHelp;
    default:
        return {};
    }
}

QHash<int, QByteArray> FileActionListModel::roleNames() const
{
    return {{ActionIdRole, "actionId"}, {TitleRole, "title"},       {IconRole, "symbolName"}, {UsesAIRole, "usesAI"},
            {RunningRole, "running"},   {EnabledRole, "available"}, {HelpRole, "help"}};
}
