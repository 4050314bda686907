#pragma once

#include <QObject>
#include <qnamespace.h>

// System-wide key combinations that reach Scrivlo whichever application is active.
class HotKeyGrabber : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Asks the system for the combination; false when it was refused (another program holds it).
    virtual bool grab(int id, Qt::KeyboardModifiers modifiers, Qt::Key key) = 0;

Q_SIGNALS:
    void pressed(int id);
};
