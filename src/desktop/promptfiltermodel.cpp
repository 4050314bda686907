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
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    return row.data(PromptListModel::TitleRole).toString().toLower().contains(m_query)
        || row.data(PromptListModel::InstructionRole).toString().toLower().contains(m_query);
}
