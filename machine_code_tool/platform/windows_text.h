// UTF-8 to UTF-16 for the Windows files, whose system calls take UTF-16. Header-only; Windows
// files only.
#pragma once

#include <string>

#include <windows.h>

// The UTF-16 of `utf8`; empty for an empty text, and for one that is not UTF-8.
inline std::wstring WidenUtf8(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}
