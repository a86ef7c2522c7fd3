// Process entry of the command-line program on Windows (console subsystem). The arguments come as
// UTF-16, so that names in any script arrive whatever the ANSI code page.
#include <Poco/Net/Net.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include <wx/string.h>

#include "cli/exit_codes.h"
#include "cli/program.h"
#include "common/wide_to_utf8.h"
#include "platform/console.h"

namespace {

std::string HexUnit(char16_t unit)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(unit));
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::u16string> given;
    std::vector<std::string> named;  // for a message only
    for (int i = 1; i < argc; ++i) {
        given.emplace_back(argv[i], argv[i] + std::wcslen(argv[i]));
        named.push_back(WideToUtf8Replacing(given.back()));
    }
    std::vector<wxString> arguments;
    for (std::size_t i = 0; i < given.size(); ++i) {
        // A command line can hold a surrogate without its partner, which is no text: the request
        // would be cut there.
        const std::size_t lone = FindLoneSurrogate(given[i]);
        if (lone != std::u16string::npos) {
            std::size_t start = 0;
            const std::string name = NameArgument(named, i, WideToUtf8(given[i].substr(0, lone)).size(), start);
            // The value of "--name=value" begins after its "=", in units as in bytes.
            const std::size_t valueStart = start == 0 ? 0 : given[i].find(u'=') + 1;
            WriteStandardError("machine-code: " + name + ": not text at UTF-16 unit " +
                               std::to_string(lone - valueStart) + ": a surrogate (U+" + HexUnit(given[i][lone]) +
                               ") without its partner\n");
            return kExitUsage;
        }
        arguments.emplace_back(argv[i + 1]);
    }
    // Poco starts Winsock from a static object that a statically linked MinGW program never pulls
    // in; without this every socket call fails.
    Poco::Net::initializeNetwork();
    const int result = RunProgram(arguments);
    Poco::Net::uninitializeNetwork();
    return result;
}
