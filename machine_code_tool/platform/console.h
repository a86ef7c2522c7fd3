// What the command-line program needs of the system: its standard streams and, for --copy, a
// clipboard. One implementation file per OS (console_windows.cpp, console_linux.cpp); the build
// picks it.
#pragma once

#include <cstddef>
#include <string>

// Writes UTF-8 text to standard output or standard error, as it is. On Windows, to a console
// window the text goes as UTF-16, so that the console shows it whatever its code page, with the
// console's processing of ANSI colour sequences switched on; redirected to a file or a pipe, the
// bytes go unchanged, as on Linux. Returns false when the text could not be written whole.
bool WriteStandardOutput(const std::string& utf8);
bool WriteStandardError(const std::string& utf8);

// Reads standard input as bytes, unchanged (no line end or end-of-file character is translated),
// until its end or until `limit` bytes are read. False when reading fails.
bool ReadStandardInput(std::string& bytes, std::size_t limit);

// Why the last write of WriteStandardOutput or WriteStandardError that returned false failed, in
// English: "Broken pipe", "No space left on device", "Bad file descriptor" (the stream is closed).
std::string StandardStreamError();

enum class SecretLine {
    Read,         // `size` bytes, the line end not included
    Ended,        // the input ended before any byte of a line (the user cancelled, or nothing given)
    TooLong,      // the line does not fit into `capacity`; what was read is wiped
    Unavailable,  // no terminal to ask on, or the input cannot be read: `reason` says which
};

// Reads one line, a secret, into `buffer` (at most `capacity` bytes, UTF-8, without the line
// end): from the terminal, after writing `prompt` to it, with the terminal's echo off while the
// user types (Linux: /dev/tty through termios; Windows: the console, CONIN$, without
// ENABLE_ECHO_INPUT; an interrupt puts the echo back), or from standard input (a line of UTF-8,
// on Windows too; a byte order mark at its start is dropped). The line end may be LF or CRLF.
// Nothing of the line is kept anywhere but in `buffer`: the caller wipes it.
SecretLine ReadSecretLine(bool fromTerminal, const std::string& prompt, char* buffer, std::size_t capacity,
                          std::size_t& size, std::string& reason);

// The size in character cells of the terminal (Windows: the console window) that standard output
// goes to; false when it goes to a file or a pipe, or the size is not known.
bool GetOutputTerminalSize(int& columns, int& rows);

// The clipboard of --copy, in a program that has no window. On Linux the GUI toolkit is no part
// of the program: it is loaded, with the project's clipboard module (machine-code-clipboard.so,
// beside the program in the build tree, in ../lib/machine-code-tool/ once installed), only when
// the clipboard is wanted, so that every other run starts without GTK's libraries. On Windows
// the clipboard is the system's, and there is nothing to load.

// Makes the clipboard usable for CopyTextInClipboardSession. On Linux this loads the clipboard
// module and starts the GUI toolkit on the display that DISPLAY or WAYLAND_DISPLAY names, and
// returns false, with the reason in English in `failure`, when neither is set (without loading
// anything), when the module cannot be loaded, or when the display cannot be opened. On Windows:
// true.
bool StartClipboardSession(std::string& failure);

// Puts the text on the clipboard as CopyTextToClipboard (platform/desktop.h) does, handing it to
// the desktop's clipboard manager on Linux. Only between StartClipboardSession and
// EndClipboardSession.
void CopyTextInClipboardSession(const std::u16string& text);

// Ends what StartClipboardSession started; nothing when it started nothing.
void EndClipboardSession();
