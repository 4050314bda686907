#include "platform/qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Targets that describe the selection rather than hold it, and the image Qt synthesises (keeping it
// would make Qt advertise a dozen empty image targets).
bool isSelectionPlumbing(const QString &format)
{
    static const QStringList plumbing{QStringLiteral("TARGETS"),  QStringLiteral("TIMESTAMP"),
                                      QStringLiteral("MULTIPLE"), QStringLiteral("SAVE_TARGETS"),
                                      QStringLiteral("DELETE"),   QStringLiteral("application/x-qt-image")};
    return plumbing.contains(format);
}

} // namespace

QtClipboard::QtClipboard(QObject *parent)
    : QObject(parent)
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            ++m_changes;
    });
}

ClipboardSnapshot QtClipboard::snapshot() const
{
    ClipboardSnapshot snapshot;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return snapshot;
    for (const QString &format : data->formats())
        if (!isSelectionPlumbing(format))
            if (const QByteArray bytes = data->data(format); !bytes.isNull())
                snapshot.formats.append({format, bytes});
    return snapshot;
}

void QtClipboard::restore(const ClipboardSnapshot &snapshot)
{
    if (snapshot.formats.isEmpty()) {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        return;
    }
    auto *data = new QMimeData;
    for (const auto &[format, bytes] : snapshot.formats)
        data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

std::optional<QString> QtClipboard::text() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void QtClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
