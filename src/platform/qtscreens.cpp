#include "platform/qtscreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

QList<QRect> QtScreens::geometries() const
{
    QList<QRect> rects;
    for (const QScreen *screen : QGuiApplication::screens())
        rects.append(screen->geometry());
    return rects;
}

QList<QRect> QtScreens::availableGeometries() const
{
    QList<QRect> rects;
    for (const QScreen *screen : QGuiApplication::screens())
        rects.append(screen->availableGeometry());
    return rects;
}

int QtScreens::primary() const
{
    return int(qMax<qsizetype>(0, QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen())));
}

QPoint QtScreens::pointer() const
{
    return QCursor::pos();
}
