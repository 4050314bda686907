#pragma once

#include <QStringList>

// "scrivlo debug selection": what Scrivlo can see of the selection in the active window, through
// accessibility, and with --copy through the copy fallback too (the clipboard is put back and kept until
// another program takes it). Needs the desktop session.
namespace DebugCommand {

[[nodiscard]] int run(int argc, char **argv, const QStringList &args);

} // namespace DebugCommand
