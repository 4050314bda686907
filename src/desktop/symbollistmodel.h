#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

// Symbols to choose from, in a given order: the stored name each stands for and its name in words, which is
// what a screen reader announces (never the stored name, "arrowshape.turn.up.left").
class SymbolListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the view models that offer symbols")

public:
    enum Role { NameRole = Qt::UserRole + 1, LabelRole };

    explicit SymbolListModel(QStringList names, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QStringList m_names;
};
