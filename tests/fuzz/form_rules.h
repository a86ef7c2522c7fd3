// The form file's own rules, which every fuzz target that makes or reads a form holds its result
// to: a value that a form takes is UTF-8 text of whole characters (no surrogate, nothing past
// U+10FFFF) without a control character, and the request composed from such values is UTF-8
// whose only control character is the line feed.
#pragma once

#include <cstdlib>
#include <string>

#include <wx/string.h>

#include "common/byte_text.h"
#include "common/wide_to_utf8.h"
#include "common/wx_utf16.h"

namespace form_rules {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// `value` holds only characters: no surrogate and nothing past U+10FFFF (which a lenient UTF-8
// reader makes of ED A0 80 and F4 90 80 80), and no control character; its UTF-8 is whole, so
// that the composition neither cuts it nor puts a NUL in it.
inline void CheckValue(const wxString& value)
{
    for (wxUniChar c : value) {
        const wxUint32 code = c.GetValue();
        Check(code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && !IsControlCharacter(code));
    }
    const std::string utf8 = WideToUtf8(ToU16(value));
    Check(IsUtf8(utf8) && FromUtf8(utf8) == value);
}

// A composed request as the mail body and --output carry it.
inline void CheckRequest(const wxString& request)
{
    const std::string body = WideToUtf8(ToU16(request));
    Check(IsUtf8(body) && FromUtf8(body) == request);
    std::string withoutLineFeeds = body;
    for (char& c : withoutLineFeeds)
        c = c == '\n' ? ' ' : c;
    Check(!HoldsControlCharacter(withoutLineFeeds));
}

}  // namespace form_rules
