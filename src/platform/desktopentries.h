#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The names of installed applications, from their desktop entries: what a user calls an application
// ("Text Editor"), found from the class of one of its windows ("org.gnome.TextEditor", "gnome-text-editor").
class DesktopEntries
{
public:
    // Reads the entries under each folder's applications/ (XDG data folders, the first wins).
    explicit DesktopEntries(const QStringList &dataFolders);
    // The entries of this desktop's XDG data folders, read once.
    [[nodiscard]] static const DesktopEntries &system();

    // An installed application as its desktop entry describes it.
    struct Application
    {
        QString name;
        QString icon; // the Icon key: a theme icon's name or an absolute file path; may be empty
    };

    // The application of desktop-file id `id` ("org.gnome.TextEditor", "firefox"; without ".desktop"),
    // or nothing when no entry has that id or the first one found is deleted (Hidden=true).
    [[nodiscard]] std::optional<Application> application(const QString &id) const;

    // The Name of the entry that claims `windowClass` (its StartupWMClass, its file name, the last part of a
    // reverse-DNS file name, or its program's file name, compared without case); empty when none does.
    [[nodiscard]] QString applicationName(const QString &windowClass) const;

private:
    QHash<QString, std::optional<Application>> m_applications; // by lower-case id; nothing for a deleted one
    QHash<QString, QString> m_byWindowClass;
    QHash<QString, QString> m_byId;
    QHash<QString, QString> m_byProgram;
};
