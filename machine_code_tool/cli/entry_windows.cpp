// Process entry of the command-line program on Windows (console subsystem). The arguments come as
// UTF-16, so that names in any script arrive whatever the ANSI code page.
#include <Poco/Net/Net.h>

#include <vector>

#include <wx/string.h>

#include "cli/program.h"

int wmain(int argc, wchar_t** argv)
{
    std::vector<wxString> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    // Poco starts Winsock from a static object that a statically linked MinGW program never pulls
    // in; without this every socket call fails.
    Poco::Net::initializeNetwork();
    const int result = RunProgram(arguments);
    Poco::Net::uninitializeNetwork();
    return result;
}
