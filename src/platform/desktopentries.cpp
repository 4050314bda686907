#include "platform/desktopentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

struct Entry
{
    QString name;
    QString windowClass;
    QString program;
    QString icon;
    bool hidden = false;
    bool deleted = false;
};

// The few keys of the [Desktop Entry] group that are needed; other groups (actions) are skipped.
Entry read(const QString &path)
{
    Entry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 256 * 1024)
        return entry;
    bool inMain = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMain = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMain)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.first(equals).trimmed();
        const QString value = line.sliced(equals + 1).trimmed();
        if (key == u"Name")
            entry.name = value;
        else if (key == u"StartupWMClass")
            entry.windowClass = value.toLower();
        else if (key == u"Exec")
            entry.program = QFileInfo(value.section(u' ', 0, 0)).fileName().toLower();
        else if (key == u"Icon")
            entry.icon = value;
        else if (key == u"NoDisplay" || key == u"Hidden")
            entry.hidden = entry.hidden || value == u"true";
        if (key == u"Hidden" && value == u"true")
            entry.deleted = true;
    }
    return entry;
}

} // namespace

DesktopEntries::DesktopEntries(const QStringList &dataFolders)
{
    for (const QString &folder : dataFolders) {
        const QDir applications(folder + QStringLiteral("/applications"));
        const QStringList files = applications.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString &fileName : files) {
            const Entry entry = read(applications.filePath(fileName));
            const QString id = fileName.chopped(8).toLower(); // without ".desktop"
            // The first folder decides, a deleted entry too (that is how a user hides a system one).
            if (!m_applications.contains(id)) {
                m_applications.insert(id,
                                      entry.deleted || entry.name.isEmpty()
                                          ? std::nullopt
                                          : std::optional<Application>(Application{entry.name, entry.icon}));
            }
            if (entry.name.isEmpty())
                continue;
            // Earlier folders win; entries hidden from menus name an application only when nothing else does.
            const auto add = [&entry](QHash<QString, QString> &map, const QString &key) {
                if (!key.isEmpty() && (!map.contains(key) || !entry.hidden))
                    map.insert(key, entry.name);
            };
            if (!m_byId.contains(id))
                m_byId.insert(id, entry.name);
            add(m_byWindowClass, entry.windowClass);
            add(m_byProgram, entry.program);
            if (const qsizetype dot = id.lastIndexOf(u'.'); dot > 0)
                add(m_byId, id.sliced(dot + 1));
        }
    }
}

const DesktopEntries &DesktopEntries::system()
{
    static const DesktopEntries entries(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
    return entries;
}

std::optional<DesktopEntries::Application> DesktopEntries::application(const QString &id) const
{
    return m_applications.value(id.toLower());
}

QString DesktopEntries::applicationName(const QString &windowClass) const
{
    const QString key = windowClass.toLower();
    if (key.isEmpty())
        return {};
    for (const QHash<QString, QString> *map : {&m_byWindowClass, &m_byId, &m_byProgram}) {
        if (const auto found = map->constFind(key); found != map->cend())
            return *found;
    }
    return {};
}
