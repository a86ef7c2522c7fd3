// The reply mail address of a request, as the form takes it for the request mail.
#pragma once

#include <string>

#include <wx/string.h>

// The address in the system's narrow character set (wxConvLibc: the ANSI code page on Windows,
// the character set of the C library's locale on Linux), as the mail code takes it. Empty when
// the address holds a character that the character set cannot represent, so that such an address
// is refused like a missing one.
std::string NarrowReplyAddress(const wxString& address);

// The form's one check of the address: at least 3 bytes after the narrow conversion. Nothing is
// trimmed, and nothing looks for an at-sign or a domain: three blanks pass.
bool IsReplyAddressGiven(const std::string& narrowAddress);
