#include "desktop/promptfiltermodel.h"

#include "desktop/promptlistmodel.h"

PromptFilterModel::PromptFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{ }

void PromptFilterModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    m_query = search.trimmed().toLower();
    invalidateRowsFilter();
    Q_EMIT searchChanged();
}

bool PromptFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_query.isEmpty())
        return true;
    // Title and instruction, lower-cased once per change of the list, not once per typed character.
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    return row.data(PromptListModel::SearchTextRole).toString().contains(m_query);
}
