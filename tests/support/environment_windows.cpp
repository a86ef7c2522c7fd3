#include "support/environment.h"

#include <cstdlib>

#include <windows.h>

#include "platform/windows_text.h"

// Both copies of the environment: the process's own, which GetEnvironmentVariableW reads, and
// the C library's, which getenv reads. UTF-8, so that a test can set characters beyond the ANSI
// code page.
void SetEnvironment(const std::string& name, const std::string& value)
{
    SetEnvironmentVariableW(WidenUtf8(name).c_str(), WidenUtf8(value).c_str());
    _wputenv_s(WidenUtf8(name).c_str(), WidenUtf8(value).c_str());
}

void UnsetEnvironment(const std::string& name)
{
    SetEnvironmentVariableW(WidenUtf8(name).c_str(), nullptr);
    // An empty value removes the variable.
    _wputenv_s(WidenUtf8(name).c_str(), L"");
}
