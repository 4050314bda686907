#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

// QR codes of short texts (the phone's setup address), error correction level M.
namespace QrCode {

// Black modules on white, `scale` pixels each, without a quiet zone (the view draws white around it); a
// null image when the text cannot be encoded.
[[nodiscard]] QImage make(const QString &text, int scale = 8);

} // namespace QrCode

// "image://qr/<percent-encoded text>" for Image items.
class QrImageProvider : public QQuickImageProvider
{
public:
    QrImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
