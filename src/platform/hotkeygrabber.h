#pragma once

#include <QObject>
#include <QString>
#include <qnamespace.h>

// System-wide key combinations that reach Scrivlo whichever application is active.
class HotKeyGrabber : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Asks the system for the combination; false when it was refused (another program holds it). The
    // description is what a desktop that manages the keys itself shows the user for it.
    virtual bool grab(int id, Qt::KeyboardModifiers modifiers, Qt::Key key, const QString &description) = 0;

Q_SIGNALS:
    void pressed(int id);
};
