#pragma once

// The scrivlo program: options and commands for terminals and scripts, or the desktop agent when started
// without arguments. Returns the process exit status.
namespace CommandLine {

[[nodiscard]] int main(int argc, char **argv);

} // namespace CommandLine
