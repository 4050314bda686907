#pragma once

#include "platform/windowtypes.h"

class X11Connection;

// Window types and states set as EWMH properties on the X window Qt made.
class X11WindowTypes : public WindowTypes
{
public:
    explicit X11WindowTypes(X11Connection &x11);
    void makeDock(QWindow &window) override;

private:
    X11Connection &m_x11;
};
