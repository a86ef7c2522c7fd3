// Process entry of the command-line program on Linux. The arguments are bytes in the character
// set of the user's locale, as a terminal types them; the narrow conversion of the reply address
// follows the same locale, as the window's does.
#include <clocale>
#include <cstdio>
#include <vector>

#include <wx/string.h>

#include "cli/exit_codes.h"
#include "cli/program.h"

int main(int argc, char** argv)
{
    // Only LC_CTYPE: numbers keep the C conventions.
    std::setlocale(LC_CTYPE, "");
    std::vector<wxString> arguments;
    for (int i = 1; i < argc; ++i) {
        wxString argument(argv[i], wxConvLibc);
        // A locale that cannot read the bytes (the C locale and UTF-8 text): UTF-8 as the last
        // resort, and a clear refusal when the bytes are not that either.
        if (argument.empty() && argv[i][0] != '\0')
            argument = wxString::FromUTF8(argv[i]);
        if (argument.empty() && argv[i][0] != '\0') {
            std::fprintf(stderr, "machine-code: argument %d is not text in this locale's character set\n", i);
            return kExitUsage;
        }
        arguments.push_back(argument);
    }
    return RunProgram(arguments);
}
