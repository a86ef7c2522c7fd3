#include "platform/console.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/desktop.h"
#include "platform/secret_line.h"
#include "platform/windows_text.h"
#include "platform/wipe_on_exit_windows.h"

namespace {

std::string g_streamError;

bool Failed(const std::string& why)
{
    g_streamError = why;
    return false;
}

bool FailedWithLastError()
{
    const DWORD error = GetLastError();
    return Failed(error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ? "Broken pipe"
                  : error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
                      ? "No space left on device"
                      : "Windows error " + std::to_string(error));
}

bool WriteTo(DWORD which, const std::string& utf8)
{
    HANDLE handle = GetStdHandle(which);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return Failed("the stream is closed");
    if (utf8.empty())
        return true;
    if (utf8.size() > static_cast<std::size_t>(INT_MAX))
        return Failed("too much text at once");
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console window: UTF-16, which it shows whatever its code page. Colour sequences are
        // understood once virtual terminal processing is on (Windows 10 and later).
        if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0)
            SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        const std::wstring wide = WidenUtf8(utf8);
        if (wide.empty())
            return Failed("not UTF-8 text");
        std::size_t at = 0;
        while (at < wide.size()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
            if (!WriteConsoleW(handle, wide.data() + at, chunk, &written, nullptr) || written == 0)
                return FailedWithLastError();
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
            return FailedWithLastError();
        at += written;
    }
    return true;
}

void WipeBytesOf(void* bytes, std::size_t size)
{
    SecureZeroMemory(bytes, size);
}

// The console whose echo is off while a secret is typed, and its mode before; Ctrl+C puts it back.
HANDLE g_quietConsole = INVALID_HANDLE_VALUE;
DWORD g_consoleModeBefore = 0;

BOOL WINAPI RestoreConsoleMode(DWORD)
{
    if (g_quietConsole != INVALID_HANDLE_VALUE)
        SetConsoleMode(g_quietConsole, g_consoleModeBefore);
    return FALSE;  // and on to the default handler, which ends the program
}

// One line of bytes from standard input, byte by byte so that nothing after it is taken.
SecretLine ReadLineFromStandardInput(char* buffer, std::size_t capacity, std::size_t& size, std::string& reason)
{
    size = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr) {
        reason = "standard input is closed";
        return SecretLine::Unavailable;
    }
    const auto readByte = [input](char& byte, std::string& why) {
        DWORD got = 0;
        if (!ReadFile(input, &byte, 1, &got, nullptr)) {
            // The writer of a pipe closing is its end.
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
                return ByteRead::End;
            why = "standard input cannot be read (error " + std::to_string(error) + ")";
            return ByteRead::Failed;
        }
        return got == 0 ? ByteRead::End : ByteRead::Byte;
    };
    const SecretLine line = GatherSecretLine(readByte, buffer, capacity, size, reason);
    // A byte order mark, as some Windows tools put before UTF-8 text.
    if (line == SecretLine::Read && size >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0) {
        std::memmove(buffer, buffer + 3, size - 3);
        WipeBytesOf(buffer + size - 3, 3);
        size -= 3;
    }
    return line;
}

// One line typed into the console with its echo off, as UTF-8.
SecretLine ReadLineFromConsole(const std::string& prompt, char* buffer, std::size_t capacity, std::size_t& size,
                               std::string& reason)
{
    size = 0;
    HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    DWORD before = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &before)) {
        if (console != INVALID_HANDLE_VALUE)
            CloseHandle(console);
        reason = "there is no console to ask on (--stdin reads the password from standard input)";
        return SecretLine::Unavailable;
    }
    HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    const std::wstring widePrompt = WidenUtf8(prompt);
    DWORD written = 0;
    if (output != INVALID_HANDLE_VALUE)
        WriteConsoleW(output, widePrompt.data(), static_cast<DWORD>(widePrompt.size()), &written, nullptr);
    g_quietConsole = console;
    g_consoleModeBefore = before;
    SetConsoleCtrlHandler(RestoreConsoleMode, TRUE);
    SetConsoleMode(console,
                   (before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    // UTF-16 as typed; a line is at most `capacity` code units (each at least one byte of UTF-8).
    std::vector<wchar_t> typed(capacity + 2);
    const WipeOnExit wipe(typed.data(), typed.size() * sizeof(wchar_t));
    std::size_t length = 0;
    bool ended = false, tooLong = false, failed = false;
    // Taken at once: the calls that put the console back would overwrite it.
    DWORD readError = 0;
    for (;;) {
        wchar_t unit = 0;
        DWORD got = 0;
        if (!ReadConsoleW(console, &unit, 1, &got, nullptr)) {
            readError = GetLastError();
            failed = true;
            break;
        }
        if (got == 0 || unit == 0x1A) {  // Ctrl+Z
            ended = true;
            break;
        }
        if (unit == L'\n')
            break;
        if (unit == L'\r')
            continue;
        if (length < capacity)
            typed[length++] = unit;
        else
            tooLong = true;
        unit = 0;
    }
    SetConsoleMode(console, before);
    SetConsoleCtrlHandler(RestoreConsoleMode, FALSE);
    g_quietConsole = INVALID_HANDLE_VALUE;
    if (output != INVALID_HANDLE_VALUE) {
        WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
        CloseHandle(output);
    }
    CloseHandle(console);
    if (failed) {
        reason = "the console cannot be read (error " + std::to_string(readError) + ")";
        return SecretLine::Unavailable;
    }
    if (tooLong)
        return SecretLine::TooLong;
    if (length == 0)
        return ended ? SecretLine::Ended : SecretLine::Read;
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, typed.data(), static_cast<int>(length), buffer,
                                          static_cast<int>(capacity), nullptr, nullptr);
    if (bytes <= 0) {
        WipeBytesOf(buffer, capacity);
        if (GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            return SecretLine::TooLong;
        reason = "the typed text is not valid UTF-16";
        return SecretLine::Unavailable;
    }
    size = static_cast<std::size_t>(bytes);
    return SecretLine::Read;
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

std::string StandardStreamError()
{
    return g_streamError;
}

SecretLine ReadSecretLine(bool fromTerminal, const std::string& prompt, char* buffer, std::size_t capacity,
                          std::size_t& size, std::string& reason)
{
    return fromTerminal ? ReadLineFromConsole(prompt, buffer, capacity, size, reason)
                        : ReadLineFromStandardInput(buffer, capacity, size, reason);
}

bool GetOutputTerminalSize(int& columns, int& rows)
{
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return false;
    columns = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return columns > 0 && rows > 0;
}

bool StartClipboardSession(std::string&)
{
    return true;
}

void CopyTextInClipboardSession(const std::u16string& text)
{
    CopyTextToClipboard(text);
}

void EndClipboardSession()
{}

bool ReadStandardInput(std::string& bytes, std::size_t limit)
{
    bytes.clear();
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return true;  // no standard input: nothing to read
    // ReadFile, not the C library: its text mode would turn CRLF into LF and stop at Ctrl-Z.
    char buffer[65536];
    while (bytes.size() < limit) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, limit - bytes.size()));
        DWORD got = 0;
        if (!ReadFile(handle, buffer, want, &got, nullptr)) {
            // The writer of a pipe closing is its end.
            return GetLastError() == ERROR_BROKEN_PIPE;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    return true;
}
