#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

// Files Scrivlo keeps for itself, written whole or not at all: the bytes go to a temporary file beside
// the target, which replaces it only when every byte was written and flushed. A full disk or a read-only
// folder leaves the old file as it was.
namespace SafeFile {

// False when anything failed; the old file, if any, is untouched.
[[nodiscard]] bool write(const QString &path, const QByteArray &data,
                         QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

// The file's bytes; nothing when it is missing, unreadable or larger than `maxSize` (checked before reading).
[[nodiscard]] std::optional<QByteArray> read(const QString &path, qint64 maxSize);

} // namespace SafeFile
