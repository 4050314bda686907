#include "desktop/fileimageprovider.h"

#include "desktop/symbols.h"
#include "desktop/theme.h"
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
    if (!icon.isNull())
        return icon.pixmap(side, side).toImage();
    // No icon theme: the document symbol, in the text colour.
    return Symbols::render(QStringLiteral("doc.text"), Theme::instance().primary(), QSize(side, side));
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
