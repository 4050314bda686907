#include "files/fileintake.h"

#include "files/log.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStringDecoder>

namespace FileIntake {

namespace {

constexpr qint64 kSniffedBytes = 4096;

bool inherits(const QMimeType &type, const char *name)
{
    return type.inherits(QString::fromLatin1(name));
}

bool isImageType(const QMimeType &type)
{
    if (type.name().startsWith(u"image/"))
        return true;
    const QStringList parents = type.allAncestors();
    return std::any_of(parents.begin(), parents.end(), [](const QString &p) { return p.startsWith(u"image/"); });
}

// Decodes within the pixel limit; a header that claims more is refused before any pixel is read.
QImage decode(QImageReader &reader)
{
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maxImagePixels)
        return {};
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        qCDebug(lcFiles).noquote() << "An image did not decode:" << reader.errorString();
    return image;
}

} // namespace

QImage decodeImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader);
}

std::optional<QString> readText(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxTextSize || bytes.left(kSniffedBytes).contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

std::variant<FileItem, QString> load(const QString &path)
{
    const QFileInfo info(path);
    FileItem item;
    item.name = info.fileName();
    item.path = info.absoluteFilePath();
    item.byteSize = info.exists() ? info.size() : 0;
    if (item.byteSize > maxFileSize)
        return QStringLiteral("That file is too large (over 25 MB).");

    const QString extension = info.suffix().toLower();
    // By name first; by content when the name gives nothing (no extension, or an unknown one).
    static const QMimeDatabase types;
    QMimeType type = types.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    if (type.isDefault())
        type = types.mimeTypeForFile(info, QMimeDatabase::MatchContent);

    if (isImageType(type)) {
        QImageReader reader(path);
        if (const QImage image = decode(reader); !image.isNull()) {
            item.kind = FileItem::Kind::Image;
            item.image = image;
            return item;
        }
    }
    if (inherits(type, "application/pdf")) {
        item.kind = FileItem::Kind::Pdf;
        return item;
    }
    // Read no more than a text may hold: one byte more tells that it is too long.
    QFile file(path);
    std::optional<QString> text;
    if (file.open(QIODevice::ReadOnly))
        text = readText(file.read(maxTextSize + 1));
    if (!text) {
        item.kind = FileItem::Kind::Other;
        return item;
    }
    if (inherits(type, "text/csv") || extension == u"csv")
        item.kind = FileItem::Kind::Csv;
    else if (inherits(type, "application/json") || extension == u"json")
        item.kind = FileItem::Kind::Json;
    else
        item.kind = FileItem::Kind::Text;
    item.text = std::move(text);
    return item;
}

QByteArray pngData(const QImage &image)
{
    QByteArray png;
    if (image.isNull())
        return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

FileItem fromImage(const QImage &image, const QString &name)
{
    FileItem item;
    item.name = name;
    item.kind = FileItem::Kind::Image;
    item.image = image;
    item.byteSize = pngData(image).size();
    return item;
}

} // namespace FileIntake
