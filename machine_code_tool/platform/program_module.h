// The modules of the command-line program on Linux: parts that bring libraries most of its runs
// never need (the GUI toolkit for --copy, the mail stack for the relay's commands), built as
// shared objects of their own and loaded only when wanted, so that the other runs start without
// those libraries. A module comes from the same build as the program; it sits beside the program
// in the build tree and in ../lib/machine-code-tool/ once installed. Windows has no modules: the
// same parts are linked into the program.
#pragma once

#include <string>

// Loads the module `fileName` (e.g. "machine-code-mail.so") from beside the running program,
// else from where the package installs it, and returns the address of its entry point `symbol`.
// nullptr, with the reason in English in `failure`, when the module is missing, cannot be loaded
// or lacks the entry point. A loaded module stays loaded until the process ends.
void* LoadProgramModuleEntry(const std::string& fileName, const char* symbol, std::string& failure);
