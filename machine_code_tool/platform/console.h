// What the command-line program needs of the system: its standard streams and, for --copy, a
// clipboard. One implementation file per OS (console_windows.cpp, console_linux.cpp); the build
// picks it.
#pragma once

#include <string>

// Writes UTF-8 text to standard output or standard error, as it is. On Windows, to a console
// window the text goes as UTF-16, so that the console shows it whatever its code page, with the
// console's processing of ANSI colour sequences switched on; redirected to a file or a pipe, the
// bytes go unchanged, as on Linux. Returns false when the text could not be written whole.
bool WriteStandardOutput(const std::string& utf8);
bool WriteStandardError(const std::string& utf8);

// Makes the clipboard usable for CopyTextToClipboard (platform/desktop.h) in a program that has
// no window. On Linux this starts the GUI toolkit on the display that DISPLAY or WAYLAND_DISPLAY
// names, and returns false without touching the toolkit when neither is set, or when the display
// cannot be opened. On Windows there is nothing to start: true.
bool StartClipboardSession();

// Ends what StartClipboardSession started; nothing when it started nothing.
void EndClipboardSession();
