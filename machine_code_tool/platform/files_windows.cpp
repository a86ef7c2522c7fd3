/*
 * Carries out the file functions with Win32 wide-character calls on each path converted to
 * std::wstring. Handle closes a kernel handle at scope end unless Close did so first, and WriteAll
 * sends a buffer in bounded pieces. Reads stream 16 KiB chunks until end, a broken pipe or the
 * limit. A replacement is written to a temporary file in the target's directory, flushed, and
 * moved over the target.
 */
#include "platform/files.h"

#include <algorithm>
#include <string>

#include <windows.h>

#include "platform/system_error.h"

namespace {

// Both INVALID_HANDLE_VALUE and null count as not open, since Win32 calls report failure with one
// or the other.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (IsOpen())
            CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE Get() const { return m_handle; }
    bool Close()
    {
        const HANDLE handle = m_handle;
        // Marked closed first, so the destructor never closes it again, whatever CloseHandle
        // returns.
        m_handle = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != FALSE;
    }

private:
    HANDLE m_handle;
};

// The system's text for `error` (platform/system_error.h).
std::string ErrorText(DWORD error)
{
    return SystemErrorText(static_cast<int>(error));
}

bool IsDirectory(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WriteAll(HANDLE handle, const std::string& bytes, std::string& reason)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        DWORD written = 0;
        // At most 1 MiB per call, so the count fits a DWORD: 2.5 MiB takes at least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1 << 20));
        // A call that writes nothing ends the loop rather than repeating forever.
        if (!WriteFile(handle, bytes.data() + at, chunk, &written, nullptr) || written == 0) {
            reason = ErrorText(GetLastError());
            return false;
        }
        at += written;
    }
    return true;
}

}  // namespace

bool ReadBoundedFile(const wxString& path, std::size_t limit, std::string& bytes, std::string& reason)
{
    bytes.clear();
    const std::wstring& wide = path.ToStdWstring();
    // Checked first, so a directory reports the same text as on Linux rather than CreateFileW's
    // error.
    if (IsDirectory(wide)) {
        reason = "Is a directory";
        return false;
    }
    Handle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        reason = ErrorText(GetLastError());
        return false;
    }
    char chunk[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr)) {
            const DWORD error = GetLastError();
            // A pipe whose writer has closed reports a broken pipe, which is its end.
            if (error == ERROR_BROKEN_PIPE)
                return true;
            reason = ErrorText(error);
            return false;
        }
        if (got == 0)
            return true;
        bytes.append(chunk, got);
        if (bytes.size() > limit) {
            // With limit 65536, the fifth 16384-byte chunk makes 81920 bytes, which are cut to
            // 65537.
            bytes.resize(limit + 1);
            reason = "larger than " + std::to_string(limit) + " bytes";
            return false;
        }
    }
}

bool NamesDirectory(const wxString& path)
{
    return IsDirectory(path.ToStdWstring());
}

bool ListDirectory(const wxString& path, std::vector<wxString>& names, std::string& reason)
{
    names.clear();
    WIN32_FIND_DATAW entry{};
    const std::wstring pattern = path.ToStdWstring() + L"\\*";
    const HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        reason = ErrorText(GetLastError());
        return false;
    }
    DWORD error = ERROR_SUCCESS;
    // FindFirstFileW already filled the first entry, so each pass records one entry before
    // fetching the next.
    for (;;) {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.emplace_back(name);
        if (!FindNextFileW(find, &entry)) {
            error = GetLastError();
            break;
        }
    }
    FindClose(find);
    // ERROR_NO_MORE_FILES is the normal end; any other code means the listing stopped early.
    if (error != ERROR_NO_MORE_FILES) {
        reason = ErrorText(error);
        return false;
    }
    return true;
}

bool ReplaceFileContents(const wxString& path, const std::string& bytes, std::string& reason)
{
    const std::wstring& target = path.ToStdWstring();
    if (IsDirectory(target)) {
        reason = "Is a directory";
        return false;
    }
    // The new file beside the target, so that the move stays on one volume.
    const std::size_t slash = target.find_last_of(L"\\/:");
    // The colon counts as a separator, so "C:code.txt" gives "C:"; a bare name uses ".".
    const std::wstring directory = slash == std::wstring::npos ? std::wstring(L".") : target.substr(0, slash + 1);
    wchar_t temporary[MAX_PATH + 16] = {};
    // With unique number 0 the call creates the empty file itself, hence TRUNCATE_EXISTING and the
    // deletion on failure.
    if (GetTempFileNameW(directory.c_str(), L"mct", 0, temporary) == 0) {
        reason = ErrorText(GetLastError());
        return false;
    }
    bool done = false;
    {
        Handle file(
            CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsOpen()) {
            reason = ErrorText(GetLastError());
        } else if (WriteAll(file.Get(), bytes, reason)) {
            done = FlushFileBuffers(file.Get()) != FALSE;
            if (!done)
                reason = ErrorText(GetLastError());
            if (!file.Close() && done) {
                reason = ErrorText(GetLastError());
                done = false;
            }
        }
    }
    if (done && !MoveFileExW(temporary, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = ErrorText(GetLastError());
        done = false;
    }
    if (!done)
        DeleteFileW(temporary);
    return done;
}
