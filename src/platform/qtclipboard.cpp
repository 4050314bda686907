#include "platform/qtclipboard.h"

#include <QClipboard>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <functional>

using namespace std::chrono_literals;

namespace {

constexpr int kClaimRetries = 5;
constexpr auto kClaimRetryDelay = 10ms;

// Targets that describe the selection rather than hold it, and the image Qt synthesises (keeping it
// would make Qt advertise a dozen empty image targets).
bool isSelectionPlumbing(const QString &format)
{
    static const QStringList plumbing{QStringLiteral("TARGETS"),  QStringLiteral("TIMESTAMP"),
                                      QStringLiteral("MULTIPLE"), QStringLiteral("SAVE_TARGETS"),
                                      QStringLiteral("DELETE"),   QStringLiteral("application/x-qt-image")};
    return plumbing.contains(format);
}

// Qt claims the clipboard with the last X time it has seen. When another program took the clipboard a
// moment ago and Qt has not handled that news yet, the X server ignores the claim (and a paste would insert
// the other program's text). The event loop then runs for a moment, which brings Qt's time up to date, and
// the claim is made again; a few times at most, should a clipboard manager keep taking it.
// QClipboard::ownsClipboard() cannot tell: on X11 it reports the claim as made even when the server ignored
// it. mimeData() asks the server who owns the clipboard and hands back our own object only when we do.
QCoro::Task<> claim(std::function<QMimeData *()> content)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto claimed = [clipboard, &content] {
        QMimeData *data = content();
        clipboard->setMimeData(data, QClipboard::Clipboard);
        return clipboard->mimeData(QClipboard::Clipboard) == data; // compared, never dereferenced
    };
    for (int retry = 0; !claimed() && retry < kClaimRetries; ++retry)
        co_await QCoro::sleepFor(kClaimRetryDelay);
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

QCoro::Task<> QtClipboard::restore(ClipboardSnapshot snapshot)
{
    if (snapshot.formats.isEmpty()) {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        co_return;
    }
    const std::function<QMimeData *()> content = [snapshot] {
        auto *data = new QMimeData;
        for (const auto &[format, bytes] : snapshot.formats)
            data->setData(format, bytes);
        return data;
    };
    // Made before it is awaited: GCC 12 destroys the arguments of a coroutine called inside co_await twice.
    QCoro::Task<> claiming = claim(content);
    co_await claiming;
}

std::optional<QString> QtClipboard::text() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

QCoro::Task<> QtClipboard::setText(QString text)
{
    const std::function<QMimeData *()> content = [text] {
        auto *data = new QMimeData;
        data->setText(text);
        return data;
    };
    QCoro::Task<> claiming = claim(content); // made first, as above
    co_await claiming;
}

namespace {

// The image format to read: PNG where offered, else the first image type (never the one Qt synthesises).
QString imageFormat(const QMimeData *data)
{
    if (!data)
        return {};
    const QStringList formats = data->formats();
    if (formats.contains(QStringLiteral("image/png")))
        return QStringLiteral("image/png");
    for (const QString &format : formats)
        if (format.startsWith(u"image/") && !isSelectionPlumbing(format))
            return format;
    return {};
}

} // namespace

bool QtClipboard::hasImage() const
{
    return !imageFormat(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard)).isEmpty();
}

QByteArray QtClipboard::imageBytes() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QString format = imageFormat(data);
    return format.isEmpty() ? QByteArray() : data->data(format);
}
