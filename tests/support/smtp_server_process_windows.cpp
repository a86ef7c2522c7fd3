// The SMTP server of a Windows test program under Wine. Wine starts a Unix program named in
// CreateProcess as a Unix process, but hands back no process handle for it, so the server is
// told to stop through a file (--stop-file) and says that it has with another. It also stops by
// itself when the Wine process that started it ends. The files are reached through Wine's drive
// Z:, which is the Linux root.
#include "support/smtp_server_process.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include <windows.h>

#include "platform/windows_text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kStopDeadline{5};

// Windows' rules for one argument of a command line (the arguments here hold no quotes). The
// arguments are UTF-8 (a password may hold any character), and Wine hands the wide command line
// to the Unix process in the locale's character set, UTF-8 in the tests' prefixes.
std::wstring Quoted(const std::string& arg)
{
    const std::wstring wide = WidenUtf8(arg);
    if (!wide.empty() && wide.find_first_of(L" \t\"") == std::wstring::npos)
        return wide;
    return L"\"" + wide + L"\"";
}

}  // namespace

std::string SmtpServerProcess::MakeServerDirectory()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string dir = "/tmp/mct-smtp-w" + std::to_string(random() % 100000000u);
        std::error_code error;
        if (std::filesystem::create_directory(std::filesystem::u8path(LocalPath(dir)), error))
            return dir;
    }
    throw std::runtime_error("cannot create a directory for the SMTP server");
}

std::string SmtpServerProcess::LocalPath(const std::string& serverPath)
{
    return "Z:" + serverPath;
}

void SmtpServerProcess::StartServer(const std::vector<std::string>& args)
{
    std::wstring commandLine;
    for (const std::string& arg : args)
        commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(arg);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start " + args[0] + " (is this Wine?)");
    if (process.hThread)
        CloseHandle(process.hThread);
    if (process.hProcess)
        CloseHandle(process.hProcess);
    m_pid = 0;
}

bool SmtpServerProcess::ServerHasExited()
{
    // Without a handle there is no exit to see; a server that never gets ready runs into the
    // start deadline instead.
    return false;
}

void SmtpServerProcess::StopServer()
{
    const std::string stop = LocalPath(m_dir + "/stop");
    std::ofstream(std::filesystem::u8path(stop)).put('\n');
    const Clock::time_point deadline = Clock::now() + kStopDeadline;
    while (!std::filesystem::exists(std::filesystem::u8path(stop + ".done")) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
