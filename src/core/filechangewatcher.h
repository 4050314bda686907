#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>

// Tells when a file on disk changed, whoever wrote it. Settings files are replaced by an atomic rename,
// which ends a watch on the file itself, so its folder is watched too and the file's watch is moved to
// each new file; a folder that does not exist yet is created, so that the first file is seen as well.
class FileChangeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit FileChangeWatcher(const QString &filePath, QObject *parent = nullptr);

Q_SIGNALS:
    // Once per change of the file's size, time or existence; not for other files of the folder.
    void changed();

private:
    struct Stamp
    {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    [[nodiscard]] Stamp stamp() const;
    void check();

    QString m_path;
    QFileSystemWatcher m_watcher;
    Stamp m_stamp;
};
