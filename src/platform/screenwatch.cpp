#include "platform/screenwatch.h"

#include <QGuiApplication>
#include <QScreen>

ScreenWatch::ScreenWatch(QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &ScreenWatch::changed);
    const auto announce = [this] { m_settle.start(); };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, announce](QScreen *screen) {
        follow(screen);
        announce();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, announce);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, announce);
    for (QScreen *screen : QGuiApplication::screens())
        follow(screen);
}

void ScreenWatch::follow(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(screen, &QScreen::availableGeometryChanged, &m_settle, qOverload<>(&QTimer::start));
}
