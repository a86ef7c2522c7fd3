// UTF-8 to UTF-16 for the Windows test support, which takes its texts (names, values, passwords)
// as UTF-8 from the tests. Header-only; Windows files only.
#pragma once

#include <string>

#include <windows.h>

inline std::wstring WidenUtf8(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}
