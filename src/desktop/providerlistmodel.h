#pragma once

#include <QAbstractListModel>
#include <QtQmlIntegration/qqmlintegration.h>

// The providers in picker order, for the AI Model pane's "Use" picker.
class ProviderListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role { RawValueRole = Qt::UserRole + 1, LabelRole };

    explicit ProviderListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    // The row of a provider's raw value, or -1.
    [[nodiscard]] Q_INVOKABLE int indexOf(const QString &rawValue) const;
};
