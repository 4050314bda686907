// Fuzz target for the intake of files the user drops, pastes or drags in: whatever the bytes and whatever
// the name claims, no crash, no sanitizer report, no huge allocation, and the item keeps its promises (an
// image only for kind image, a text only for the text kinds, never more than 5 MB of text).
#include "files/fileintake.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkItem(const FileItem &item)
{
    using Kind = FileItem::Kind;
    check((item.kind == Kind::Image) == !item.image.isNull());
    check((item.kind == Kind::Csv || item.kind == Kind::Json || item.kind == Kind::Text) == item.text.has_value());
    if (item.text)
        check(!item.text->isEmpty() && item.text->size() <= FileIntake::maxTextSize);
    if (!item.image.isNull())
        check(qint64(item.image.width()) * item.image.height() <= FileIntake::maxImagePixels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Pasted and dropped image data.
    const QImage image = FileIntake::decodeImage(bytes);
    if (!image.isNull())
        check(qint64(image.width()) * image.height() <= FileIntake::maxImagePixels);
    (void)FileIntake::readText(bytes);

    // The same bytes as files whose names claim each kind, and as one with no name to go by.
    static QTemporaryDir dir;
    for (const char *name : {"file.png", "file.pdf", "file.csv", "file.json", "file.txt", "file"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::abort();
        file.close();
        const auto loaded = FileIntake::load(path);
        check(std::holds_alternative<FileItem>(loaded)); // a small file is never refused
        checkItem(std::get<FileItem>(loaded));
    }
    return 0;
}
