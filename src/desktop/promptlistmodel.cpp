#include "desktop/promptlistmodel.h"

#include "cloud/promptstore.h"
#include "desktop/appmodel.h"
#include "desktop/hotkeys.h"

namespace {

constexpr int kHotKeyRows = 9;

QString searchText(const Prompt &prompt)
{
    // Joined by a character no search field can hold, so that no query matches across the two.
    return prompt.title.toLower() + QChar(0) + prompt.instruction.toLower();
}

} // namespace

PromptListModel::PromptListModel(PromptStore &prompts, AppModel &model, QObject *parent)
    : QAbstractListModel(parent)
    , m_prompts(prompts)
    , m_model(model)
    , m_rows(prompts.prompts())
    , m_running(model.runningId().value_or(QString()))
    , m_searching(!model.search().isEmpty())
{
    for (const Prompt &prompt : std::as_const(m_rows))
        m_searchText.append(searchText(prompt));
    connect(&m_prompts, &PromptStore::promptsChanged, this, &PromptListModel::promptsChanged);
    connect(&m_model, &AppModel::runningIdChanged, this, &PromptListModel::runningChanged);
    connect(&m_model, &AppModel::searchChanged, this, &PromptListModel::searchChanged);
}

int PromptListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PromptListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const Prompt &prompt = m_rows.at(row);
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
        return row < kHotKeyRows ? HotKeys::describe(Qt::Key(Qt::Key_1 + row)) : QString();
    case RunningRole:
        return !m_running.isEmpty() && prompt.id == m_running;
    case DimmedRole:
        return !m_running.isEmpty() && prompt.id != m_running;
    case CanMoveUpRole:
        return !m_searching && row >= 1;
    case CanMoveDownRole:
        return !m_searching && row < m_rows.size() - 1;
    case SearchTextRole:
        return m_searchText.at(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> PromptListModel::roleNames() const
{
    return {{PromptIdRole, "promptId"},       {TitleRole, "title"},
            {InstructionRole, "instruction"}, {IconRole, "symbol"},
            {TemplateKeyRole, "templateKey"}, {HotKeyLabelRole, "hotKeyLabel"},
            {RunningRole, "running"},         {DimmedRole, "dimmed"},
            {CanMoveUpRole, "canMoveUp"},     {CanMoveDownRole, "canMoveDown"},
            {SearchTextRole, "searchText"}};
}

std::optional<Prompt> PromptListModel::prompt(const QString &id) const
{
    const int row = rowOf(id);
    return row < 0 ? std::nullopt : std::optional(m_rows.at(row));
}

int PromptListModel::rowOf(const QString &id) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id == id)
            return row;
    }
    return -1;
}

void PromptListModel::promptsChanged()
{
    const QList<Prompt> &after = m_prompts.prompts();
    const qsizetype before = m_rows.size();
    // The rows that stay in place at both ends; what lies between them is what changed.
    qsizetype head = 0;
    while (head < before && head < after.size() && m_rows[head].id == after[head].id)
        ++head;
    qsizetype tail = 0;
    while (tail < before - head && tail < after.size() - head
           && m_rows[before - 1 - tail].id == after[after.size() - 1 - tail].id)
        ++tail;
    const qsizetype removed = before - head - tail;
    const qsizetype added = after.size() - head - tail;

    // The structural change first, with the kept rows as they were; then their new contents (a title or a
    // hot key may have changed) as a change of data.
    const auto take = [this](QList<Prompt> rows) {
        m_rows = std::move(rows);
        m_searchText.clear();
        for (const Prompt &prompt : std::as_const(m_rows))
            m_searchText.append(searchText(prompt));
    };
    QList<Prompt> interim = m_rows;
    if (removed == 0 && added > 0) { // saved or duplicated
        beginInsertRows({}, int(head), int(head + added - 1));
        for (qsizetype i = 0; i < added; ++i)
            interim.insert(head + i, after[head + i]);
        take(std::move(interim));
        endInsertRows();
    } else if (added == 0 && removed > 0) { // deleted
        beginRemoveRows({}, int(head), int(head + removed - 1));
        interim.remove(head, removed);
        take(std::move(interim));
        endRemoveRows();
    } else if (added == 2 && removed == 2 && m_rows[head].id == after[head + 1].id
               && m_rows[head + 1].id == after[head].id) { // moved up or down by one
        beginMoveRows({}, int(head + 1), int(head + 1), {}, int(head));
        interim.swapItemsAt(head, head + 1);
        take(std::move(interim));
        endMoveRows();
    } else if (added > 0 || removed > 0) { // a sync or a sign-in: anything may have changed
        beginResetModel();
        take(after);
        endResetModel();
        return;
    }
    take(after);
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

void PromptListModel::runningChanged()
{
    const QString before = m_running;
    m_running = m_model.runningId().value_or(QString());
    if (before == m_running || m_rows.isEmpty())
        return;
    // A run that starts or ends dims or lights every other row.
    Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {RunningRole, DimmedRole});
}

void PromptListModel::searchChanged()
{
    const bool searching = !m_model.search().isEmpty();
    if (searching == m_searching)
        return;
    m_searching = searching;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {CanMoveUpRole, CanMoveDownRole});
}
