#include "desktop/promptmenumodel.h"

PromptMenuModel::PromptMenuModel(int rows, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_rows(rows)
{ }

void PromptMenuModel::setSourceModel(QAbstractItemModel *source)
{
    QSortFilterProxyModel::setSourceModel(source);
    // Which rows are the first ones changes with every insertion, removal and move above them.
    const auto again = [this] { invalidateRowsFilter(); };
    connect(source, &QAbstractItemModel::rowsInserted, this, again);
    connect(source, &QAbstractItemModel::rowsRemoved, this, again);
    connect(source, &QAbstractItemModel::rowsMoved, this, again);
    connect(source, &QAbstractItemModel::modelReset, this, again);
}

bool PromptMenuModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return sourceRow < m_rows;
}
