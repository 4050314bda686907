#pragma once

#include "platform/desktopentries.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Which well-known applications this computer has, by their desktop entries, with an icon to draw each:
// the tour shows the user's own apps. An application counts only when it has an icon the desktop can draw.
class InstalledApps
{
public:
    // One application as the tour names it, with the desktop-file ids it goes by (distribution package,
    // Flatpak, upstream), the first installed one winning.
    struct Candidate
    {
        QString name;
        QStringList ids;
    };
    struct App
    {
        QString name;
        QString icon; // a theme icon name or an absolute file path; see iconSource()
        friend bool operator==(const App &, const App &) = default;
    };

    explicit InstalledApps(const DesktopEntries &entries);

    // The welcome step's table, in its order: mail, chat, notes, office, browsers, messengers, editors.
    [[nodiscard]] static const QList<Candidate> &candidates();
    // The candidate named `name`, or nothing.
    [[nodiscard]] static std::optional<Candidate> candidate(const QString &name);

    // The installed candidates, in the table's order, at most `limit`.
    [[nodiscard]] QList<App> list(int limit) const;
    // `candidate` when one of its ids is installed and has an icon.
    [[nodiscard]] std::optional<App> find(const Candidate &candidate) const;

    // Whether the desktop can draw `icon` (its icon theme has the name, or the path is a file).
    [[nodiscard]] static bool canDraw(const QString &icon);
    // The image URL that AppIconProvider draws `icon` from ("image://appicon/…").
    [[nodiscard]] static QString iconSource(const QString &icon);

private:
    const DesktopEntries &m_entries;
};
