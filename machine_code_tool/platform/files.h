// Files that the command-line program reads and writes on the user's behalf: a form file or a
// mail, which must not hold the program up or fill its memory whatever the path names, a folder
// of mails (a Maildir), and an output file, which is either written whole or left as it was. One implementation file
// per OS (files_windows.cpp, files_linux.cpp); the build picks it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

// Reads the whole file at `path` into `bytes`. False, with `reason` in English ("Is a
// directory", "larger than 65536 bytes"), when it cannot be opened or read, is a directory, or
// holds more than `limit` bytes; then at most `limit` + 1 bytes were read. A named pipe without a
// writer reads as empty at once instead of waiting for one.
bool ReadBoundedFile(const wxString& path, std::size_t limit, std::string& bytes, std::string& reason);

// Whether `path` names a directory (a symbolic link to one included).
bool NamesDirectory(const wxString& path);

// The names of the entries of the directory at `path` ("." and ".." not among them), in no
// particular order. False, with `reason` in English, when it cannot be read.
bool ListDirectory(const wxString& path, std::vector<wxString>& names, std::string& reason);

// Makes `bytes` the content of the file at `path`: written into a new file beside it and renamed
// over it once complete, so that a failure (a full disk, a removed directory) leaves an existing
// file as it was and no fragment behind. A symbolic link is followed and the file it names is
// replaced; an existing file keeps its permissions. A path that names something other than a
// file or a directory (a device such as /dev/stdout, a named pipe) is written directly. False,
// with `reason` in English, when it could not be done.
bool ReplaceFileContents(const wxString& path, const std::string& bytes, std::string& reason);
