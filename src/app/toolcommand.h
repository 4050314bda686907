#pragma once

#include <QString>
#include <QStringList>

// "scrivlo tool NAME [FILE] [-o FILE]": the on-device file tools from a shell. The input is FILE or
// standard input, the result goes to standard output or to the -o file, messages to standard error.
namespace ToolCommand {

[[nodiscard]] QString help();
[[nodiscard]] int run(int argc, char **argv, const QStringList &args);

} // namespace ToolCommand
