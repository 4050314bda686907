#pragma once

#include "files/fileitem.h"

#include <variant>

// Reading a file the user gave into a FileItem: its kind from the shared MIME database (by name, and by
// content where the name says nothing), the size limits, and the text of text files.
namespace FileIntake {

// Files larger than this are refused (25 MB).
inline constexpr qint64 maxFileSize = 25 * 1024 * 1024;
// Text files larger than this are not read as text (5 MB).
inline constexpr qint64 maxTextSize = 5 * 1024 * 1024;
// Images with more pixels than this are not decoded: a small file can claim a huge picture.
inline constexpr qint64 maxImagePixels = 100'000'000;

// The item of the file at `path`, or the message for the user.
[[nodiscard]] std::variant<FileItem, QString> load(const QString &path);
// The item of an image in memory (pasted or captured) named `name`.
[[nodiscard]] FileItem fromImage(const QImage &image, const QString &name);
// An image from encoded bytes (PNG, JPEG, …), within the pixel limit; a null image otherwise.
[[nodiscard]] QImage decodeImage(const QByteArray &bytes);
// PNG bytes of the image, or nothing when it cannot be encoded.
[[nodiscard]] QByteArray pngData(const QImage &image);
// The text of `bytes`: nothing when empty, over 5 MB, or holding a zero byte in the first 4096 bytes;
// UTF-8 when it decodes as such, else ISO Latin 1.
[[nodiscard]] std::optional<QString> readText(const QByteArray &bytes);

} // namespace FileIntake
