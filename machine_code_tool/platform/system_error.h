// The system's own text for an error number, for the reasons that the programs print.
#pragma once

#include <string>

// The system's text for `code`, then the number: "Connection refused (error 10061)".
// - Windows: a Win32 or Winsock error (GetLastError, WSAGetLastError, a socket's SO_ERROR), in
//   English where the system has that text (FormatMessageW), else in the system's language;
// - Linux: an errno value (strerror).
// Without the line end and the final period that the system's texts end with, so that the text
// reads inside a sentence; "error <code>" alone when the system has no text for it.
std::string SystemErrorText(int code);
