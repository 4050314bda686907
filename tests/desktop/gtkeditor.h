#pragma once

#include "platform/activewindowtracker.h"

#include <QFile>
#include <QProcess>
#include <QTest>

// l3afpad holding `text`, started for a desktop test and waited for until its window is the active one.
inline bool startGtkEditor(QProcess &editor, const QString &path, const QByteArray &text, ActiveWindowTracker &desktop)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    // No settings daemon or portal lives in the test session: GTK must not wait for one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GSETTINGS_BACKEND", "memory");
    env.insert("GTK_USE_PORTAL", "0");
    editor.setProcessEnvironment(env);
    editor.start("l3afpad", {path});
    return QTest::qWaitFor([&] { return desktop.activeWindow() && desktop.activeWindow()->pid == editor.processId(); },
                           30000);
}
