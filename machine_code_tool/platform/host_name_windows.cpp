#include "platform/host_name.h"

#include <windows.h>

#include "common/wide_to_utf8.h"

std::string ReadFullyQualifiedHostName()
{
    // The first call tells the size, terminator included.
    DWORD size = 0;
    GetComputerNameExW(ComputerNameDnsFullyQualified, nullptr, &size);
    if (size == 0)
        return std::string();
    std::u16string name(size, u'\0');
    if (!GetComputerNameExW(ComputerNameDnsFullyQualified, reinterpret_cast<wchar_t*>(&name[0]), &size))
        return std::string();
    name.resize(size);  // on success, the length without the terminator
    return WideToUtf8(name);
}
