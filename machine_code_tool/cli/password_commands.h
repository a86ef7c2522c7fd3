// `machine-code set-password` and `forget-password`: the relay password put into the system's
// credential store, under exactly the names the window and `check-relay` read, and taken out.
#pragma once

#include <vector>

#include <wx/string.h>

// Asks for the password on the terminal without echo, or reads one line of standard input with
// --stdin; stores it; then runs `checkRelay` (the check of `check-relay`) and returns its status.
// The status of a password that could not be stored is kExitPasswordNotStored.
int SetPassword(const std::vector<wxString>& arguments, int (*checkRelay)());

// Removes the stored password, and says whether there was one.
int ForgetPassword(const std::vector<wxString>& arguments);
