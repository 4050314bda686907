#pragma once

#include "platform/inputwatch.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

class X11Connection;

// The input of every application through XInput 2 raw events selected on the root window: the X server
// copies them to Scrivlo after the application got its own, so nothing is grabbed or taken. Motion is not
// selected: moving the mouse costs Scrivlo nothing.
class X11InputWatch : public InputWatch, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit X11InputWatch(X11Connection &x11, QObject *parent = nullptr);
    ~X11InputWatch() override;

    bool start() override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11Connection &m_x11;
    uint8_t m_opcode = 0; // XInput's major opcode, 0 until started
};
