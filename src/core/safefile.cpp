#include "core/safefile.h"

#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SafeFile {

bool write(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCDebug(lcCore).noquote() << "Can't write" << path << file.errorString();
        return false;
    }
    file.setPermissions(permissions);
    // Checked before committing: Qt 6.4 renames over the old file even after a failed flush.
    const bool written = file.write(data) == data.size() && file.flush() && file.error() == QFileDevice::NoError;
    if (!written) {
        qCDebug(lcCore).noquote() << "Writing" << path << "failed:" << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qCDebug(lcCore).noquote() << "Saving" << path << "failed:" << file.errorString();
        return false;
    }
    return true;
}

std::optional<QByteArray> read(const QString &path, qint64 maxSize)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (file.size() > maxSize) {
        qCDebug(lcCore).noquote() << path << "is larger than" << maxSize << "bytes: not read";
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcCore).noquote() << "Can't read" << path << file.errorString();
        return std::nullopt;
    }
    // Never more than allowed, even if the file grew meanwhile.
    QByteArray data = file.read(maxSize + 1);
    if (data.size() > maxSize)
        return std::nullopt;
    return data;
}

} // namespace SafeFile
