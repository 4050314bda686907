#pragma once

#include <QQuickView>

// A panel's window: frameless, above other windows and never the focus, so that the user's application
// stays active; see-through, as panels draw their own rounded shapes. Its controller alone sets its
// geometry: the content follows the window, never the reverse. (A view that sized itself to its content
// moved back to its previous place whenever the content grew: a resize of a shown window keeps the
// position Qt last heard from the X server, which a move made just before has not reached yet.)
namespace PanelView {

[[nodiscard]] QQuickView *make(QQmlEngine &engine, Qt::WindowFlags extra = {});

} // namespace PanelView
