// Test driver of the command-line program:
//     cli_tests [gtest options] -- <command that runs the program> [<its arguments>...]
// The command is the program itself, or the Wine command in front of the Windows one.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

std::vector<std::string> g_programCommand;

int main(int argc, char** argv)
{
    int split = argc;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            split = i;
            break;
        }
    }
    for (int i = split + 1; i < argc; ++i)
        g_programCommand.emplace_back(argv[i]);
    int gtestArgc = split;
    testing::InitGoogleTest(&gtestArgc, argv);
    if (g_programCommand.empty()) {
        std::fprintf(stderr, "usage: %s [gtest options] -- <program command>\n", argv[0]);
        return 2;
    }
    return RUN_ALL_TESTS();
}
