#include "desktop/qrcode.h"

#include <QUrl>
#include <qrencode.h>

#include <memory>

namespace QrCode {

QImage make(const QString &text, int scale)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || scale < 1)
        return {};
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};
    const int width = code->width;
    QImage image(width * scale, width * scale, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            if (code->data[y * width + x] & 1) {
                for (int row = y * scale; row < (y + 1) * scale; ++row)
                    std::fill_n(image.scanLine(row) + x * scale, scale, uchar(0));
            }
        }
    }
    return image;
}

} // namespace QrCode

QrImageProvider::QrImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QImage QrImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QImage image = QrCode::make(QUrl::fromPercentEncoding(id.toUtf8()));
    if (size)
        *size = image.size();
    return image;
}
