// The command-line program `machine-code`: the machine code on a computer without a window, what a
// code is made of, and a licence request without the window.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

// Runs the program on its arguments (the program name not included) and returns its exit status
// (cli/exit_codes.h). Results go to standard output, messages to standard error.
int RunProgram(const std::vector<wxString>& arguments);

// How a message names argument `index` of `arguments` (as given, the program name not included),
// which is not text from `fault` on, and where in it the part named begins: "--name" for
// "--name=value" (the value after "=") and for the value that follows a request option taking
// one, as `request` reads them; "argument N" (1 for the first) otherwise, from its start.
std::string NameArgument(const std::vector<std::string>& arguments, std::size_t index, std::size_t fault,
                         std::size_t& valueOffset);
