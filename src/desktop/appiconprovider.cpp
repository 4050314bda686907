#include "desktop/appiconprovider.h"

#include <QFileInfo>
#include <QIcon>
#include <QUrl>

AppIconProvider::AppIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Pixmap)
{ }

QPixmap AppIconProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString name = QUrl::fromPercentEncoding(id.toUtf8());
    const QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
    const QSize wanted = requestedSize.isValid() ? requestedSize : QSize(64, 64);
    QPixmap pixmap = icon.pixmap(wanted);
    if (!pixmap.isNull() && pixmap.size() != wanted)
        pixmap = pixmap.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = pixmap.size();
    return pixmap;
}
