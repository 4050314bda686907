#include "platform/linux/x11keys.h"

namespace X11Keys {

uint32_t keysymOf(Qt::Key key)
{
    // Latin-1 keysyms equal their characters.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return uint32_t(0x61 + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return uint32_t(0x30 + (key - Qt::Key_0));
    switch (key) {
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_Insert:
        return 0xff63;
    default:
        return 0;
    }
}

} // namespace X11Keys
