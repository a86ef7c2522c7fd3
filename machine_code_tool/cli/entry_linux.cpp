// Process entry of the command-line program on Linux. The arguments are bytes in the character
// set of the user's locale, as a terminal types them; the narrow conversion of the reply address
// follows the same locale, as the window's does.
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <wx/string.h>

#include "cli/exit_codes.h"
#include "cli/program.h"
#include "common/byte_text.h"

int main(int argc, char** argv)
{
    // Only LC_CTYPE: numbers keep the C conventions.
    std::setlocale(LC_CTYPE, "");
    // UTF-8 is read strictly by the program's own reader (common/byte_text.h) wherever the
    // locale's character set is UTF-8 or ASCII (the C locale, which reads no UTF-8 at all): the C
    // library's would take a code point past U+10FFFF, and an argument would read one way under
    // C.UTF-8 and another under LC_ALL=C. Other character sets (GB18030, say) are the locale's.
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
    const std::vector<std::string> given(argv + 1, argv + argc);
    std::vector<wxString> arguments;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::string& bytes = given[i];
        wxString argument;
        if (!utf8)
            argument = wxString(bytes.c_str(), wxConvLibc);
        // A locale that cannot read the bytes: UTF-8 as the last resort, and a clear refusal when
        // the bytes are not that either.
        if (argument.empty() && !bytes.empty()) {
            const std::size_t invalid = FindInvalidUtf8(bytes);
            if (invalid != std::string::npos) {
                std::size_t start = 0;
                const std::string name = NameArgument(given, i, invalid, start);
                std::fprintf(stderr, "machine-code: %s: %s\n", name.c_str(),
                             DescribeInvalidUtf8(bytes.substr(start), invalid - start).c_str());
                return kExitUsage;
            }
            argument = wxString::FromUTF8(bytes.data(), bytes.size());
        }
        arguments.push_back(argument);
    }
    return RunProgram(arguments);
}
