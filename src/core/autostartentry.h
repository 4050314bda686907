#pragma once

#include <QByteArray>
#include <QString>

// The login item on Linux: an XDG autostart entry, $XDG_CONFIG_HOME/autostart/<app id>.desktop, that the
// desktop reads at login to start the agent. Scrivlo ships no system-wide entry, so removing the file is
// what turns it off.
class AutostartEntry
{
public:
    // `directory` empty means $XDG_CONFIG_HOME/autostart; `appId` empty means Config::appId().
    explicit AutostartEntry(QString directory = {}, QString appId = {});

    [[nodiscard]] QString filePath() const;
    // True when the entry exists and is not switched off inside (Hidden=true, or
    // X-GNOME-Autostart-enabled=false written by a desktop's own settings).
    [[nodiscard]] bool isEnabled() const;
    // Writes the entry, starting `executable` (an absolute path, or a name on the PATH), or removes it.
    // False when that failed or the path cannot be written into an entry (a line break); nothing changes then.
    [[nodiscard]] bool setEnabled(bool enabled, const QString &executable);

    // The entry's text for `executable`, quoted as the desktop entry format wants; empty when it cannot be.
    [[nodiscard]] static QByteArray contents(const QString &appId, const QString &executable);

private:
    QString m_directory;
    QString m_appId;
};
