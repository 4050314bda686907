#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The names of installed applications, from their desktop entries: what a user calls an application
// ("Text Editor"), found from the class of one of its windows ("org.gnome.TextEditor", "gnome-text-editor").
class DesktopEntries
{
public:
    // Reads the entries under each folder's applications/ (XDG data folders, the first wins).
    explicit DesktopEntries(const QStringList &dataFolders);
    // The entries of this desktop's XDG data folders, read once.
    [[nodiscard]] static const DesktopEntries &system();

    // The Name of the entry that claims `windowClass` (its StartupWMClass, its file name, the last part of a
    // reverse-DNS file name, or its program's file name, compared without case); empty when none does.
    [[nodiscard]] QString applicationName(const QString &windowClass) const;

private:
    QHash<QString, QString> m_byWindowClass;
    QHash<QString, QString> m_byId;
    QHash<QString, QString> m_byProgram;
};
