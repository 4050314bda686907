#include "desktop/panelview.h"

namespace PanelView {

QQuickView *make(QQmlEngine &engine, Qt::WindowFlags extra)
{
    auto *view = new QQuickView(&engine, nullptr);
    view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                   | extra);
    QSurfaceFormat format = view->format();
    format.setAlphaBufferSize(8);
    view->setFormat(format);
    view->setColor(Qt::transparent);
    view->setTitle(QStringLiteral("Scrivlo"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    return view;
}

} // namespace PanelView
