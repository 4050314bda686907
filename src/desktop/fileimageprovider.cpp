#include "desktop/fileimageprovider.h"

#include "files/filemodel.h"

#include <QIcon>
#include <QMimeDatabase>

namespace {

QImage fileIcon(const FileItem &item, int side)
{
    static const QMimeDatabase types;
    const QMimeType type
        = item.path.isEmpty() ? types.mimeTypeForName(QStringLiteral("image/png")) : types.mimeTypeForFile(item.path);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName(), QIcon::fromTheme(QStringLiteral("text-x-generic")));
    return icon.pixmap(side, side).toImage();
}

} // namespace

FileImageProvider::FileImageProvider(const FileModel &files)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_files(files)
{ }

QImage FileImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage image;
    const int side = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 64;
    if (id.startsWith(u"item/") && m_files.item()) {
        const FileItem &item = *m_files.item();
        image = item.image.isNull() ? fileIcon(item, side) : item.image;
    } else if (id.startsWith(u"output/") && m_files.output() && m_files.output()->isImage()) {
        image = m_files.output()->image;
    }
    // A thumbnail need not carry a photo's every pixel.
    if (requestedSize.isValid() && !image.isNull())
        image = image.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}
