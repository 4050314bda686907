#pragma once

#include <QQuickImageProvider>

class FileModel;

// The drop box's pictures: "item/…" is the file's image, or its type's icon from the icon theme; "output/…"
// is an image result. What follows the slash only makes each new picture a new address.
class FileImageProvider : public QQuickImageProvider
{
public:
    explicit FileImageProvider(const FileModel &files);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    const FileModel &m_files;
};
