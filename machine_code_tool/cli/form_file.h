// The form file of `machine-code request --form FILE`: the request's values under the names of
// their options, one per line.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

struct FormFileEntry {
    int m_line = 0;
    wxString m_key;
    wxString m_value;
};

// Reads UTF-8 text (a byte order mark at the start is skipped) of lines `key = value`. Blank
// lines and lines whose first non-blank character is "#" are skipped. Blanks around the key and
// the value are dropped; a value in double quotes is taken as it stands between them, blanks
// included. Line ends may be LF or CRLF. Returns false, with `error` saying which line and why,
// for a line without "=", an empty key, an unterminated quote, a control character in a key or a
// value (a NUL, a lone CR, a tab other than blanks around them), or bytes that are not UTF-8
// (named by their line and byte offset in the file, and, when the file reads as GBK or GB18030
// text, with that name and the advice to save it as UTF-8).
bool ParseFormFile(const std::string& bytes, std::vector<FormFileEntry>& entries, wxString& error);
