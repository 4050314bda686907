#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>
#include <xcb/xcb.h>

class QSocketNotifier;

// PRIMARY read and held on an X connection of our own, at CurrentTime. Qt stamps its selection requests
// with the last X time it has seen: owners built on Xt (xterm) refuse such reads, and the server ignores
// such a claim when another client took the selection later.
class X11Primary : public QObject
{
public:
    explicit X11Primary(QObject *parent = nullptr);
    ~X11Primary() override;

    // Waits for the owner's answer in place, never longer than a second (Qt's own reads wait up to five).
    [[nodiscard]] std::optional<QString> text();
    // Holds `text` as PRIMARY until another client takes it.
    void setText(const QString &text);

private:
    void readEvents();
    void handle(const xcb_generic_event_t *event);
    void answer(const xcb_selection_request_event_t &request);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_targets = 0;
    xcb_atom_t m_text = 0;
    xcb_atom_t m_property = 0;
    QSocketNotifier *m_notifier = nullptr;
    std::optional<QByteArray> m_held; // UTF-8, while we own PRIMARY
    std::optional<xcb_selection_notify_event_t> m_reply;
};
