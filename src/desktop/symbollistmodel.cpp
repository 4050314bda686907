#include "desktop/symbollistmodel.h"

#include "desktop/symbols.h"

SymbolListModel::SymbolListModel(QStringList names, QObject *parent)
    : QAbstractListModel(parent)
    , m_names(std::move(names))
{ }

int SymbolListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant SymbolListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &name = m_names.at(index.row());
    switch (role) {
    case NameRole:
        return name;
    case LabelRole:
    case Qt::DisplayRole:
        return Symbols::label(name);
    default:
        return {};
    }
}

QHash<int, QByteArray> SymbolListModel::roleNames() const
{
    return {{NameRole, "name"}, {LabelRole, "label"}};
}
