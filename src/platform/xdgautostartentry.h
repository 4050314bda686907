#pragma once

#include "platform/loginitem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Launch at login the way desktops look for it: a desktop entry named
// <app id>.desktop in $XDG_CONFIG_HOME/autostart. The entry is the one the package installs among the
// applications when there is one, otherwise one of its own; it is written whole or not at all. An entry
// with Hidden=true or X-GNOME-Autostart-enabled=false counts as off, as desktops read it. Turning off
// removes the user's entry, or, when a system-wide entry of the same name would then start Scrivlo,
// writes one that hides it.
class XdgAutostartEntry : public LoginItem
{
public:
    struct Places
    {
        QString configHome; // $XDG_CONFIG_HOME
        QStringList configDirs; // $XDG_CONFIG_DIRS, system-wide autostart entries beneath
        QStringList dataDirs; // $XDG_DATA_DIRS, installed applications beneath
    };

    // The desktop's own places, from the environment.
    [[nodiscard]] static Places systemPlaces();

    // `program` is what the entry's Exec line starts when it writes an entry of its own.
    XdgAutostartEntry(QString appId, QString program, Places places = systemPlaces());

    [[nodiscard]] bool isEnabled() const override;
    [[nodiscard]] bool setEnabled(bool enabled) override;

    [[nodiscard]] QString path() const;

    // Whether an entry's text starts the program at login: false for Hidden=true or
    // X-GNOME-Autostart-enabled=false in its [Desktop Entry] group.
    [[nodiscard]] static bool startsAtLogin(const QByteArray &entry);
    // The entry's text with both keys set to start at login (Hidden=false, X-GNOME-Autostart-enabled=true)
    // or not; other lines are kept as they are.
    [[nodiscard]] static QByteArray withStart(const QByteArray &entry, bool start);

private:
    [[nodiscard]] QByteArray entryText() const;
    [[nodiscard]] bool systemEntryStarts() const;

    QString m_appId;
    QString m_program;
    Places m_places;
};
