#pragma once

#include <QAbstractListModel>
#include <QtQmlIntegration/qqmlintegration.h>

class FileModel;

// The actions offered for the sidebar's file, as the drop box's buttons show them: which one runs, and
// that none can start while one does.
class FileActionListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The drop box's controller owns it")

public:
    enum Role {
        ActionIdRole = Qt::UserRole + 1,
        TitleRole,
        IconRole,
        UsesAIRole,
        RunningRole, // this action runs
        EnabledRole, // nothing runs
        HelpRole, // the tooltip
    };
    Q_ENUM(Role)

    explicit FileActionListModel(FileModel &files, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    static inline const QString aiHelp = QStringLiteral("Uses Scrivlo AI");
    static inline const QString localHelp = QStringLiteral("Runs on your computer. Free and private.");

private:
    FileModel &m_files;
};
