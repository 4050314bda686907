#pragma once

#include <QStringList>

// "scrivlo debug selection": what Scrivlo can see of the selection in the active window, through
// accessibility and through the copy fallback, without changing the clipboard. Needs the desktop session.
namespace DebugCommand {

[[nodiscard]] int run(int argc, char **argv, const QStringList &args);

} // namespace DebugCommand
