#include "platform/linux/waylandclipboard.h"

#include "platform/linux/waylanddatacontrol.h"

using namespace std::chrono_literals;

namespace {

using Selection = WaylandDataControl::Selection;

// As long as X11's clipboard may block a read.
constexpr auto kReadTimeout = 5s;

} // namespace

WaylandClipboard::WaylandClipboard(WaylandDataControl &control, QObject *parent)
    : QtClipboard(parent)
    , m_control(control)
{ }

bool WaylandClipboard::controlled() const
{
    return m_control.isAvailable();
}

quint64 WaylandClipboard::changeCount() const
{
    return controlled() ? m_control.changeCount(Selection::Clipboard) : QtClipboard::changeCount();
}

QCoro::Task<ClipboardSnapshot> WaylandClipboard::readSnapshot()
{
    const bool available = co_await m_control.ready();
    if (!available)
        co_return snapshot();
    co_return co_await m_control.snapshot(Selection::Clipboard, kReadTimeout);
}

QCoro::Task<std::optional<QString>> WaylandClipboard::readText()
{
    const bool available = co_await m_control.ready();
    if (!available)
        co_return text();
    co_return co_await m_control.readText(Selection::Clipboard, kReadTimeout);
}

QCoro::Task<> WaylandClipboard::restore(ClipboardSnapshot snapshot)
{
    const bool available = co_await m_control.ready();
    if (!available) {
        QCoro::Task<> restoring = QtClipboard::restore(std::move(snapshot)); // made first: GCC 12
        co_await restoring;
        co_return;
    }
    QCoro::Task<> setting = m_control.set(Selection::Clipboard, std::move(snapshot)); // made first: GCC 12
    co_await setting;
}

QCoro::Task<> WaylandClipboard::setText(QString text)
{
    QCoro::Task<> restoring = restore(WaylandDataControl::textContent(text)); // made first: GCC 12
    co_await restoring;
}

bool WaylandClipboard::hasImage() const
{
    if (!controlled())
        return QtClipboard::hasImage();
    const QStringList formats = m_control.formats(Selection::Clipboard);
    return std::any_of(formats.cbegin(), formats.cend(),
                       [](const QString &format) { return format.startsWith(u"image/"); });
}

std::optional<QList<qint64>> WaylandClipboard::readers() const
{
    if (!controlled())
        return std::nullopt;
    return QList<qint64>(m_control.fetches(Selection::Clipboard), 0);
}
