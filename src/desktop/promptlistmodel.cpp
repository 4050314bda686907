#include "desktop/promptlistmodel.h"

#include "cloud/promptstore.h"
#include "desktop/appmodel.h"
#include "desktop/hotkeys.h"

PromptListModel::PromptListModel(PromptStore &prompts, AppModel &model, QObject *parent)
    : QAbstractListModel(parent)
    , m_prompts(prompts)
    , m_model(model)
    , m_running(model.runningId().value_or(QString()))
{
    // Lists are short and change as a whole (sync, cache, sign-out): a reset is the honest signal.
    connect(&m_prompts, &PromptStore::promptsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&m_model, &AppModel::runningIdChanged, this, &PromptListModel::runningChanged);
}

int PromptListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_prompts.prompts().size());
}

QVariant PromptListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Prompt &prompt = m_prompts.prompts().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return prompt.title;
    case PromptIdRole:
        return prompt.id;
    case InstructionRole:
        return prompt.instruction;
    case IconRole:
        return prompt.icon;
    case TemplateKeyRole:
        return prompt.templateKey.value_or(QString());
    case HotKeyLabelRole:
        return index.row() < 9 ? HotKeys::describe(Qt::Key(Qt::Key_1 + index.row())) : QString();
    case RunningRole:
        return !m_running.isEmpty() && prompt.id == m_running;
    default:
        return {};
    }
}

QHash<int, QByteArray> PromptListModel::roleNames() const
{
    return {{PromptIdRole, "promptId"}, {TitleRole, "title"},
            {InstructionRole, "instruction"}, {IconRole, "icon"},
            {TemplateKeyRole, "templateKey"}, {HotKeyLabelRole, "hotKeyLabel"},
            {RunningRole, "running"}};
}

void PromptListModel::runningChanged()
{
    const QString before = m_running;
    m_running = m_model.runningId().value_or(QString());
    const QList<Prompt> &prompts = m_prompts.prompts();
    for (int row = 0; row < prompts.size(); ++row) {
        if (prompts[row].id == before || prompts[row].id == m_running) {
            const QModelIndex changed = index(row);
            Q_EMIT dataChanged(changed, changed, {RunningRole});
        }
    }
}
