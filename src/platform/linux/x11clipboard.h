#pragma once

#include "platform/qtclipboard.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <xcb/xcb.h>

class X11Connection;
class X11Desktop;

// The clipboard through Qt, and who fetched what Scrivlo put there. Qt answers other programs' requests for
// the CLIPBOARD selection itself; the X server sends each one to the owner, so watching them on Qt's
// connection tells whether the application a paste chord went to asked for the answer at all.
class X11Clipboard : public QtClipboard, public QAbstractNativeEventFilter
{
public:
    X11Clipboard(X11Connection &x11, const X11Desktop &desktop, QObject *parent = nullptr);
    ~X11Clipboard() override;

    [[nodiscard]] QCoro::Task<> restore(ClipboardSnapshot snapshot) override;
    [[nodiscard]] QCoro::Task<> setText(QString text) override;
    [[nodiscard]] std::optional<QList<qint64>> readers() const override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    const X11Desktop &m_desktop;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_timestamp = XCB_NONE;
    QList<xcb_window_t> m_readers; // requestors of content (not of the target list) since the last write
};
