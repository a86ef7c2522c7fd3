// The walk over raw SMBIOS tables: well-formed tables as firmware writes them, and every class of
// malformed table, none of which may make the walk read outside the buffer. Also built with MinGW
// and run under Wine (tests/windows).
#include <gtest/gtest.h>

#include <string>

#include "machine_id/smbios.h"
#include "support/machine_id_cases.h"

namespace {

using namespace machine_id_cases;

// An exactly sized heap copy: a read one byte past the table lands outside the allocation, where
// the sanitizer builds catch it (std::string would hide it behind its terminator).
std::string FindIn(const std::string& table)
{
    std::vector<unsigned char> exact(table.begin(), table.end());
    return FindSystemSerial(exact.empty() ? nullptr : exact.data(), exact.size());
}

TEST(FindSystemSerial, Tables)
{
    for (const auto& c : SmbiosCases())
        EXPECT_EQ(FindIn(c.m_table), c.m_serial) << c.m_what << "\n  table: " << Hex(c.m_table);
}

// Every prefix of a well-formed table is a table cut short, with its length field still
// claiming the whole: the serial is found once its own terminating zero is there, and never
// before, even though the rest of its string set is missing.
TEST(FindSystemSerial, EveryTruncationOfARealTable)
{
    const std::string data = RealShapedTableData("PF1ABCDE");
    const std::string full = WithHeader(data);
    // The header, the BIOS structure, the System Information formatted area, then the strings
    // "Example Computers Inc.", "Model 7 Tower", "1.0" and "PF1ABCDE", each with its zero.
    const std::size_t serialComplete = 8 + BiosInformation().size() + 27 + 23 + 14 + 4 + 9;
    for (std::size_t size = 0; size <= full.size(); ++size) {
        const std::string expected = size >= serialComplete ? "PF1ABCDE" : "";
        EXPECT_EQ(FindIn(full.substr(0, size)), expected) << "first " << size << " of " << full.size() << " bytes";
    }
}

}  // namespace
