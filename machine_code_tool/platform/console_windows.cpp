#include "platform/console.h"

#include <algorithm>
#include <climits>
#include <string>

#include <windows.h>

#include "platform/windows_text.h"

namespace {

bool WriteTo(DWORD which, const std::string& utf8)
{
    HANDLE handle = GetStdHandle(which);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return false;
    if (utf8.empty())
        return true;
    if (utf8.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console window: UTF-16, which it shows whatever its code page. Colour sequences are
        // understood once virtual terminal processing is on (Windows 10 and later).
        if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0)
            SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        const std::wstring wide = WidenUtf8(utf8);
        if (wide.empty())
            return false;
        std::size_t at = 0;
        while (at < wide.size()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
            if (!WriteConsoleW(handle, wide.data() + at, chunk, &written, nullptr) || written == 0)
                return false;
            at += written;
        }
        return true;
    }
    // A file or a pipe: the bytes as they are.
    std::size_t at = 0;
    while (at < utf8.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, utf8.data() + at, static_cast<DWORD>(utf8.size() - at), &written, nullptr) ||
            written == 0)
            return false;
        at += written;
    }
    return true;
}

}  // namespace

bool WriteStandardOutput(const std::string& utf8)
{
    return WriteTo(STD_OUTPUT_HANDLE, utf8);
}

bool WriteStandardError(const std::string& utf8)
{
    return WriteTo(STD_ERROR_HANDLE, utf8);
}

bool StartClipboardSession()
{
    return true;
}

void EndClipboardSession()
{
}
