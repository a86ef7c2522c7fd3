// Bytes from outside (a relay's reply, a mail's header, a code typed in) on their way to a
// terminal or into a header line, where a control byte would do harm.
#pragma once

#include <string>

// True when `text` holds a byte below 0x20 or the byte 0x7F. In a header such a byte could end
// the line and start a header of its own, so a reply address holding one is refused.
bool HoldsControlByte(const std::string& text);

// `bytes` as UTF-8 text: as they are when they are UTF-8, else with each sequence that is not as
// U+FFFD.
std::string ValidUtf8(const std::string& bytes);

// `bytes` for a terminal: UTF-8 text as it is, except that control characters (C0, DEL, C1),
// backslashes and bytes that are not UTF-8 become \xNN (a backslash \\).
std::string Printable(const std::string& bytes);
