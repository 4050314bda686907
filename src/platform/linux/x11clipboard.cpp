#include "platform/linux/x11clipboard.h"

#include "platform/linux/x11connection.h"
#include "platform/linux/x11desktop.h"

#include <QGuiApplication>

X11Clipboard::X11Clipboard(X11Connection &x11, const X11Desktop &desktop, QObject *parent)
    : QtClipboard(parent)
    , m_desktop(desktop)
{
    if (!x11.isAvailable())
        return;
    m_clipboard = x11.atom("CLIPBOARD");
    m_targets = x11.atom("TARGETS");
    m_timestamp = x11.atom("TIMESTAMP");
    qGuiApp->installNativeEventFilter(this);
}

X11Clipboard::~X11Clipboard()
{
    if (qGuiApp && m_clipboard != XCB_NONE)
        qGuiApp->removeNativeEventFilter(this);
}

QCoro::Task<> X11Clipboard::restore(ClipboardSnapshot snapshot)
{
    m_readers.clear();
    QCoro::Task<> restoring = QtClipboard::restore(std::move(snapshot)); // made first: GCC 12
    co_await restoring;
}

QCoro::Task<> X11Clipboard::setText(QString text)
{
    m_readers.clear();
    QCoro::Task<> writing = QtClipboard::setText(std::move(text)); // made first: GCC 12
    co_await writing;
}

std::optional<QList<qint64>> X11Clipboard::readers() const
{
    if (m_clipboard == XCB_NONE)
        return std::nullopt;
    QList<qint64> pids;
    for (const xcb_window_t window : m_readers)
        pids.append(m_desktop.pidOf(window));
    return pids;
}

bool X11Clipboard::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    // Asking for the list of targets is no paste: Writer asks it, then pastes a stale copy of its own.
    const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
    if (request->selection == m_clipboard && request->target != m_targets && request->target != m_timestamp)
        m_readers.append(request->requestor);
    return false; // Qt answers it
}
