#pragma once

#include <QObject>
#include <QPoint>

// Mouse presses and releases, key presses and scrolls anywhere on the desktop, seen beside the application
// they go to and never taken from it. Positions are global, in the coordinates of Qt's screens; times are the
// desktop's own milliseconds, comparable with each other only.
class InputWatch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Starts watching; false when this desktop does not let Scrivlo see other applications' input. A second
    // call does nothing more.
    virtual bool start() = 0;

Q_SIGNALS:
    void leftPressed(QPoint position, quint32 time);
    void leftReleased(QPoint position, quint32 time);
    // Another button, a key other than a lone modifier, or the wheel.
    void otherInput();
};
