#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <xcb/xcb.h>

class X11Connection;

// PRIMARY read and held by a window of our own, at CurrentTime. Qt stamps its selection requests with the
// last X time it has seen: owners built on Xt (xterm) refuse such reads, and the server ignores such a claim
// when another client took the selection later. The owner's answer arrives as an event, awaited without
// holding the event loop.
class X11Primary : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit X11Primary(X11Connection &x11, QObject *parent = nullptr);
    ~X11Primary() override;

    // Never waits longer than a second for the owner (Qt's own reads wait up to five).
    [[nodiscard]] QCoro::Task<std::optional<QString>> text();
    // Holds `text` as PRIMARY until another client takes it.
    void setText(const QString &text);
    // The windows that fetched the held text since setText(), in order.
    [[nodiscard]] const QList<xcb_window_t> &readers() const { return m_readers; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // The owner answered a read: `property` holds the text, or is XCB_NONE for a refusal.
    void answered(quint32 property);

private:
    void answer(const xcb_selection_request_event_t &request);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_targets = 0;
    xcb_atom_t m_text = 0;
    xcb_atom_t m_property = 0;
    std::optional<QByteArray> m_held; // UTF-8, while we own PRIMARY
    QList<xcb_window_t> m_readers;
};
