// machine-code.exe started as Windows starts a program: its command line is UTF-16 from the
// start (a test driver on Linux cannot give it one: Wine makes U+FFFD of bytes that are not
// UTF-8 before the program sees them). A surrogate without its partner is no text, and would cut
// the request there; the program refuses it, naming the option and the unit.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace {

struct ProgramResult {
    DWORD m_status = 0;
    std::string m_err;
};

// The program of this build with `arguments`, its standard error read through a pipe.
ProgramResult RunProgram(const std::wstring& arguments)
{
    std::wstring program = L"Z:" MCT_CLI_TEST_PROGRAM;
    for (wchar_t& c : program)
        c = c == L'/' ? L'\\' : c;
    std::wstring command = L"\"" + program + L"\" " + arguments;
    SECURITY_ATTRIBUTES inherit = {static_cast<DWORD>(sizeof inherit), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ProgramResult run;
    if (!CreatePipe(&read, &write, &inherit, 0))
        return run;
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = static_cast<DWORD>(sizeof startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(read);
        CloseHandle(write);
        run.m_err = "CreateProcessW failed: " + std::to_string(GetLastError());
        return run;
    }
    CloseHandle(write);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, static_cast<DWORD>(sizeof buffer), &got, nullptr) && got > 0)
        run.m_err.append(buffer, got);
    CloseHandle(read);
    WaitForSingleObject(process.hProcess, 60000);
    GetExitCodeProcess(process.hProcess, &run.m_status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return run;
}

TEST(CommandLine, ASurrogateWithoutItsPartnerIsRefusedNamingTheOption)
{
    const std::wstring form = L"request --lang en --product-version V --machine-code QkZF ";
    const struct {
        const wchar_t* arguments;
        const char* message;
    } cases[] = {
        {L"--reseller R --licensee Ex\xD800"
         L"ample",
         "machine-code: --licensee: not text at UTF-16 unit 2: a surrogate (U+D800) without its partner\n"},
        {L"--licensee L --reseller=R\xDC00",
         "machine-code: --reseller: not text at UTF-16 unit 1: a surrogate (U+DC00) without its partner\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult run = RunProgram(form + c.arguments);
        EXPECT_EQ(run.m_status, 2u) << run.m_err;
        EXPECT_EQ(run.m_err, c.message);
    }
    // A pair is one character, and the request holds it whole.
    const ProgramResult pair = RunProgram(form + L"--reseller R --licensee \"Smile \xD83D\xDE00 Co\"");
    EXPECT_EQ(pair.m_status, 0u) << pair.m_err;
}

}  // namespace
