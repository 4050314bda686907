#pragma once

#include <QQuickImageProvider>

// Draws installed applications' icons for the views ("image://appicon/NAME"): NAME, percent-encoded, is a
// theme icon name or an absolute file path, as a desktop entry's Icon key gives it.
class AppIconProvider : public QQuickImageProvider
{
public:
    AppIconProvider();
    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;
};
