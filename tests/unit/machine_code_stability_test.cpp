// The same computer always gets the same code: across calls, and across processes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine_id/machine_code.h"

namespace {

const char ChildVariable[] = "MCT_STABILITY_CHILD";
const char Marker[] = "machine code: ";

std::string CodeOfThisProcess()
{
    const std::u16string code = GetMachineCode();
    return std::string(code.begin(), code.end());
}

// Runs this test binary again as a fresh process and returns the code its child test printed.
std::string CodeOfAnotherProcess()
{
    // Resolved here: in the shell that popen starts, /proc/self/exe would be the shell.
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error)
        return "(cannot find this test binary)";
    const std::string command =
        std::string(ChildVariable) + "=1 '" + self + "' --gtest_filter=MachineCodeChild.PrintsItsCode 2>&1";
    // The command is this test binary's own path and a fixed filter: nothing from outside.
    FILE* pipe = popen(command.c_str(), "r");  // NOLINT(cert-env33-c)
    if (pipe == nullptr)
        return "(popen failed)";
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    const int status = pclose(pipe);
    const std::size_t at = output.find(Marker);
    if (status != 0 || at == std::string::npos)
        return "(child failed: " + output + ")";
    const std::size_t begin = at + sizeof Marker - 1;
    return output.substr(begin, output.find('\n', begin) - begin);
}

TEST(MachineCodeChild, PrintsItsCode)
{
    if (std::getenv(ChildVariable) == nullptr)
        GTEST_SKIP() << "only runs as the child of TwoProcessesGetTheSameCode";
    std::printf("%s%s\n", Marker, CodeOfThisProcess().c_str());
}

TEST(MachineCodeStability, TwoProcessesGetTheSameCode)
{
    const std::string first = CodeOfAnotherProcess();
    const std::string second = CodeOfAnotherProcess();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, CodeOfThisProcess());
    EXPECT_FALSE(first.empty());
}

}  // namespace
