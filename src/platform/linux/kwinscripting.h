#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// KWin's scripting, reached over the session bus (KDE Plasma only): what Wayland lets no client do to another's
// window, KWin does for a script it is given.
namespace KWinScripting {

// Runs the JavaScript `source` once in KWin; false where no KWin answers or it refused the script.
[[nodiscard]] QCoro::Task<bool> run(QString source);

// The script that gives the keyboard to the window of process `pid` titled `title`, else to its topmost (Plasma 6)
// or newest (Plasma 5) window.
[[nodiscard]] QString activation(qint64 pid, const QString &title);

} // namespace KWinScripting
