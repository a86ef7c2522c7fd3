// The command-line program `machine-code`: the machine code on a computer without a window, what a
// code is made of, and a licence request without the window.
#pragma once

#include <vector>

#include <wx/string.h>

// Runs the program on its arguments (the program name not included) and returns its exit status
// (cli/exit_codes.h). Results go to standard output, messages to standard error.
int RunProgram(const std::vector<wxString>& arguments);
