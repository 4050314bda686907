#include "core/filechangewatcher.h"

#include "core/log.h"

#include <QDir>
#include <QFileInfo>

FileChangeWatcher::FileChangeWatcher(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_path(QFileInfo(filePath).absoluteFilePath())
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder) || !m_watcher.addPath(folder))
        qCWarning(lcCore) << "Cannot watch" << folder << "for changes of the settings";
    m_stamp = stamp();
    if (m_stamp.exists)
        m_watcher.addPath(m_path);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileChangeWatcher::check);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FileChangeWatcher::check);
}

FileChangeWatcher::Stamp FileChangeWatcher::stamp() const
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified()};
}

void FileChangeWatcher::check()
{
    // The folder also changes for lock and temporary files, and one write may be told twice.
    const Stamp now = stamp();
    if (now == m_stamp)
        return;
    m_stamp = now;
    // After a rename the path is a new file: watch that one, not the one it replaced.
    if (m_watcher.files().contains(m_path))
        m_watcher.removePath(m_path);
    if (now.exists)
        m_watcher.addPath(m_path);
    Q_EMIT changed();
}
