#include "desktop/installedapps.h"

#include <QFileInfo>
#include <QIcon>
#include <QUrl>

InstalledApps::InstalledApps(const DesktopEntries &entries)
    : m_entries(entries)
{ }

const QList<InstalledApps::Candidate> &InstalledApps::candidates()
{
    // The kinds of application people write in (mail, chat, notes, office, browser), under the names and
    // ids Debian, Fedora, Ubuntu and Flathub give them.
    static const QList<Candidate> table{
        {QStringLiteral("Thunderbird"),
         {QStringLiteral("thunderbird"), QStringLiteral("org.mozilla.Thunderbird"),
          QStringLiteral("net.thunderbird.Thunderbird"), QStringLiteral("mozilla-thunderbird")}},
        {QStringLiteral("Slack"), {QStringLiteral("slack"), QStringLiteral("com.slack.Slack")}},
        {QStringLiteral("Text Editor"), {QStringLiteral("org.gnome.TextEditor")}},
        {QStringLiteral("Evolution"), {QStringLiteral("org.gnome.Evolution")}},
        {QStringLiteral("Writer"),
         {QStringLiteral("libreoffice-writer"), QStringLiteral("org.libreoffice.LibreOffice.writer")}},
        {QStringLiteral("Kate"), {QStringLiteral("org.kde.kate")}},
        {QStringLiteral("Chrome"), {QStringLiteral("google-chrome"), QStringLiteral("com.google.Chrome")}},
        {QStringLiteral("Firefox"),
         {QStringLiteral("firefox"), QStringLiteral("firefox-esr"), QStringLiteral("org.mozilla.firefox")}},
        {QStringLiteral("Chromium"),
         {QStringLiteral("chromium"), QStringLiteral("chromium-browser"), QStringLiteral("org.chromium.Chromium")}},
        {QStringLiteral("KMail"), {QStringLiteral("org.kde.kmail2")}},
        {QStringLiteral("Signal"), {QStringLiteral("signal-desktop"), QStringLiteral("org.signal.Signal")}},
        {QStringLiteral("WhatsApp"),
         {QStringLiteral("whatsapp-for-linux"), QStringLiteral("com.github.eneshecan.WhatsAppForLinux")}},
        {QStringLiteral("Telegram"), {QStringLiteral("org.telegram.desktop"), QStringLiteral("telegramdesktop")}},
        {QStringLiteral("Teams"),
         {QStringLiteral("teams-for-linux"), QStringLiteral("com.github.IsmaelMartinez.teams_for_linux")}},
        {QStringLiteral("Discord"), {QStringLiteral("discord"), QStringLiteral("com.discordapp.Discord")}},
        {QStringLiteral("Obsidian"), {QStringLiteral("obsidian"), QStringLiteral("md.obsidian.Obsidian")}},
        {QStringLiteral("Element"), {QStringLiteral("element-desktop"), QStringLiteral("im.riot.Riot")}},
        {QStringLiteral("gedit"), {QStringLiteral("org.gnome.gedit"), QStringLiteral("gedit")}},
    };
    return table;
}

std::optional<InstalledApps::Candidate> InstalledApps::candidate(const QString &name)
{
    for (const Candidate &row : candidates()) {
        if (row.name == name)
            return row;
    }
    return std::nullopt;
}

QList<InstalledApps::App> InstalledApps::list(int limit) const
{
    QList<App> apps;
    for (const Candidate &row : candidates()) {
        if (apps.size() >= limit)
            break;
        if (const auto app = find(row))
            apps.append(*app);
    }
    return apps;
}

std::optional<InstalledApps::App> InstalledApps::find(const Candidate &candidate) const
{
    for (const QString &id : candidate.ids) {
        const auto entry = m_entries.application(id);
        if (entry && canDraw(entry->icon))
            return App{candidate.name, entry->icon};
    }
    return std::nullopt;
}

bool InstalledApps::canDraw(const QString &icon)
{
    if (icon.isEmpty())
        return false;
    if (QFileInfo(icon).isAbsolute())
        return QFileInfo(icon).isFile();
    return QIcon::hasThemeIcon(icon);
}

QString InstalledApps::iconSource(const QString &icon)
{
    return QStringLiteral("image://appicon/") + QString::fromLatin1(QUrl::toPercentEncoding(icon));
}
