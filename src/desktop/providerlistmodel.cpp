#include "desktop/providerlistmodel.h"

#include "core/provider.h"

ProviderListModel::ProviderListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int ProviderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Providers::all().size());
}

QVariant ProviderListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Provider provider = Providers::all().at(index.row());
    switch (role) {
    case RawValueRole:
        return Providers::rawValue(provider);
    case LabelRole:
    case Qt::DisplayRole:
        return Providers::pickerLabel(provider);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProviderListModel::roleNames() const
{
    return {{RawValueRole, "rawValue"}, {LabelRole, "label"}};
}

int ProviderListModel::indexOf(const QString &rawValue) const
{
    const std::optional<Provider> provider = Providers::fromRawValue(rawValue);
    return provider ? int(Providers::all().indexOf(*provider)) : -1;
}
