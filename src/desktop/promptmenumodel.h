#pragma once

#include <QSortFilterProxyModel>

// The first rows of a prompt list, in its order: the selection button's menu.
class PromptMenuModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit PromptMenuModel(int rows, QObject *parent = nullptr);
    void setSourceModel(QAbstractItemModel *source) override;

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_rows;
};
