// The pure functions behind the machine code, and GetMachineCode on this computer. Also built
// with MinGW and run under Wine (tests/windows), against the same case tables.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "common/base64.h"
#include "machine_id/hardware_ids.h"
#include "machine_id/identifier_text.h"
#include "machine_id/machine_code.h"
#include "machine_id/machine_string.h"
#include "machine_id/smbios.h"
#include "support/machine_id_cases.h"

namespace {

using namespace machine_id_cases;

std::string Join(const std::vector<std::string>& texts)
{
    std::string out = "{";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? ", \"" : "\"") + texts[i] + "\"";
    return out + "}";
}

std::string Encode(const std::string& bytes)
{
    return Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool IsUpperHex(const std::string& text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

TEST(ProcessorId, IsEdxThenEaxInSixteenUppercaseDigits)
{
    for (const auto& c : ProcessorIdCases())
        EXPECT_EQ(FormatProcessorId(c.m_registers), c.m_text) << c.m_what;
}

TEST(AdapterText, HyphenatedUppercaseBytes)
{
    for (const auto& c : AdapterTextCases())
        EXPECT_EQ(FormatAdapterAddress(c.m_record), c.m_text)
            << c.m_what << " (length " << c.m_record.m_addressLength << ")";
}

TEST(AdapterText, ListSkipsWirelessKeepsTheRestAndSorts)
{
    for (const auto& c : AdapterListCases())
        EXPECT_EQ(Join(ListAdapterTexts(c.m_records)), Join(c.m_texts)) << c.m_what;
}

TEST(RemoveSeparators, RemovesEveryOtherSeparatorOfARun)
{
    for (const auto& c : RemovalCases())
        EXPECT_EQ(RemoveSeparators(c.m_input), c.m_output) << c.m_what << ": input \"" << c.m_input << "\"";
}

TEST(Base64Encode, StandardAlphabetWithPadding)
{
    for (const auto& c : Base64Cases())
        EXPECT_EQ(Encode(c.m_bytes), c.m_text) << c.m_what << ": bytes " << Hex(c.m_bytes);
}

TEST(Base64Encode, LengthIsFourPerStartedGroupOfThree)
{
    for (std::size_t n = 0; n <= 10; ++n) {
        const std::string text = Encode(std::string(n, '\xA5'));
        EXPECT_EQ(text.size(), 4 * ((n + 2) / 3)) << n << " bytes: " << text;
        const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
        EXPECT_EQ(padding, n == 0 ? 0 : (3 - n % 3) % 3) << n << " bytes: " << text;
    }
}

TEST(MachineCode, AssemblesRemovesAndEncodes)
{
    for (const auto& c : MachineCodeCases()) {
        const std::string assembled = AssembleMachineString(c.m_processor, c.m_serial, c.m_adapters);
        EXPECT_EQ(assembled, c.m_assembled) << c.m_what;
        EXPECT_EQ(RemoveSeparators(assembled), c.m_kept) << c.m_what;
        const std::u16string code = ComposeMachineCode(c.m_processor, c.m_serial, c.m_adapters);
        EXPECT_EQ(std::string(code.begin(), code.end()), c.m_code) << c.m_what;
        EXPECT_EQ(code.size(), 4 * ((c.m_kept.size() + 2) / 3)) << c.m_what;
    }
}

// The example as the hardware would hand it over: registers, a firmware table and an adapter
// list in the system's order, with a wireless adapter among them.
TEST(MachineCode, WorkedExampleFromRawMaterial)
{
    const std::string processor = FormatProcessorId(Registers(0x000906EA, 0x01020800, 0x7FFAFBBF, 0xBFEBFBFF));
    const std::string table = WithHeader(RealShapedTableData("PC 01"));
    const std::string serial = FindSystemSerial(reinterpret_cast<const unsigned char*>(table.data()), table.size());
    const std::vector<std::string> adapters = ListAdapterTexts({
        Ethernet({0x0C, 0x11, 0x22, 0x33, 0x44, 0x55}),
        Wireless({0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}),
        Ethernet({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
    });
    EXPECT_EQ(AssembleMachineString(processor, serial, adapters),
              "BFEBFBFF000906EA|PC 01|00-1A-2B-3C-4D-5E&0C-11-22-33-44-55");
    const std::u16string code = ComposeMachineCode(processor, serial, adapters);
    EXPECT_EQ(code, u"QkZFQkZCRkYwMDA5MDZFQXxQQzAxfDAwMUEyQjNDNEQ1RSYwQzExMjIzMzQ0NTU=");
    EXPECT_EQ(DecodeBase64(code), "BFEBFBFF000906EA|PC01|001A2B3C4D5E&0C1122334455");
    EXPECT_EQ(code.size(), 64u);
}

// This computer's own sources.
TEST(MachineCode, ThisComputersCodeDecodesToItsFields)
{
    const std::string processor = GetProcessorId();
    EXPECT_EQ(processor.size(), 16u) << processor;
    EXPECT_TRUE(IsUpperHex(processor)) << processor;

    const std::u16string code = GetMachineCode();
    ASSERT_FALSE(code.empty());
    const std::string decoded = DecodeBase64(code);
    EXPECT_EQ(code.size(), 4 * ((decoded.size() + 2) / 3)) << std::string(code.begin(), code.end());
    // The processor field has no separators, so it survives the removal pass whole.
    EXPECT_EQ(decoded.substr(0, 17), processor + "|") << decoded;
    // The adapter field follows the last "|": a serial may hold one, the adapter texts never do.
    // The removal pass treats it as it would on its own, since "|" itself is never removed.
    const std::size_t bar = decoded.rfind('|');
    ASSERT_NE(bar, std::string::npos) << decoded;
    ASSERT_GT(bar, 16u) << decoded;
    const std::string assembledAdapters = AssembleMachineString("", "", GetAdapterAddresses()).substr(2);
    EXPECT_EQ(decoded.substr(bar + 1), RemoveSeparators(assembledAdapters)) << decoded;
    std::printf("this computer: %s\n", decoded.c_str());
}

TEST(MachineCode, TwoCallsGiveTheSameCode)
{
    const std::u16string first = GetMachineCode();
    const std::u16string second = GetMachineCode();
    EXPECT_EQ(first, second);
}

}  // namespace
