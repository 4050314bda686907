#pragma once

#include "platform/windowtypes.h"

class X11Connection;

// Window types and states set as EWMH properties on the X window Qt made; Qt's own flags do the rest.
class X11WindowTypes : public WindowTypes
{
public:
    explicit X11WindowTypes(X11Connection &x11);
    void makePanel(QWindow &window, Kind kind) override;
    void setTakesKeyboard(QWindow &window, bool takes) override;
    [[nodiscard]] bool placesPanels() const override { return true; }

private:
    X11Connection &m_x11;
};
