// Loads version.dll by name while it runs, as wx and Poco load DLLs, and says from where: the
// runtime half of the DLL search of tests/windows/dll-planting. Built twice: with the start-up
// code of every shipped executable (machine_code_tool/platform/dll_search_windows.cpp) and,
// as the control, without it. Imports nothing from version.dll itself.
#include <windows.h>

#include <cstdio>

int main()
{
    HMODULE module = LoadLibraryW(L"version.dll");
    wchar_t path[MAX_PATH] = L"";
    if (module != nullptr) {
        GetModuleFileNameW(module, path, MAX_PATH);
    }
    std::printf("version.dll: %ls\n", module != nullptr ? path : L"(not loaded)");
    return 0;
}
