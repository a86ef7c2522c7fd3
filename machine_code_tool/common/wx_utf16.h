// The one bridge between the wx world (wxString) and the wx-free libraries (std::u16string,
// UTF-8 std::string). Header-only, and included only by wx-side code: the common library itself
// stays free of wx.
#pragma once

#include <string>

#include <wx/string.h>

inline std::u16string ToU16(const wxString& text)
{
    std::u16string out;
    out.reserve(text.length());
    // A wxString yields code points where wchar_t is 32 bits wide and UTF-16 units where it is
    // 16 bits wide; splitting what lies above the BMP covers both.
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUint32 cp = static_cast<wxUint32>((*it).GetValue());
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            const wxUint32 v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

inline wxString FromU16(const std::u16string& text)
{
    wxString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            const wxUint32 cp = 0x10000 + ((wxUint32(c) - 0xD800) << 10) + (wxUint32(text[i + 1]) - 0xDC00);
            out.append(wxUniChar(cp));
            ++i;
        } else {
            out.append(wxUniChar(static_cast<wxUint32>(c)));
        }
    }
    return out;
}

inline wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}
