// What explain tells about a computer and about a code: pure functions of the raw material, on
// fixtures of a virtual machine with a placeholder serial, wireless and virtual adapters and a
// hypervisor bit, and of a plain desktop. Also built with MinGW and run under Wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/explain_report.h"
#include "common/base64.h"
#include "common/byte_text.h"
#include "machine_id/identifier_text.h"
#include "machine_id/machine_explanation.h"
#include "machine_id/machine_string.h"
#include "support/machine_id_cases.h"

namespace {

using namespace machine_id_cases;

AdapterInterface Named(const std::string& name, const AdapterRecord& record, bool device = true)
{
    return {name, record, device};
}

// A guest of a common hypervisor: QEMU's firmware names and its placeholder serial, the CPUID
// hypervisor bit, a wired adapter, a wireless one, a bridge with no device, and a container
// marker.
MachineMaterial VirtualMachine()
{
    MachineMaterial material;
    material.m_processor = Registers(0x000906EA, 0x00100800, 0x80000000u | 0x7FFAFBFF, 0xBFEBFBFF);
    material.m_firmwareTable = WithHeader(BiosInformation() +
                                          SystemInformation(4, {"QEMU", "Standard PC (Q35 + ICH9, 2009)", "pc-q35-7.2",
                                                                "To be filled by O.E.M.", "SKU", "Family"}) +
                                          EndOfTable());
    material.m_adapters = {
        Named("eth0", Ethernet({0x52, 0x54, 0x00, 0x12, 0x34, 0x56})),
        Named("wlan0", Wireless({0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB})),
        Named("virbr0", Ethernet({0x52, 0x54, 0x00, 0xAB, 0xCD, 0xEF}), false),
        Named("eth1", Ethernet({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})),
    };
    material.m_containerMarkers = {"/.dockerenv"};
    return material;
}

TEST(ExplainMachine, AVirtualMachineWithAPlaceholderSerial)
{
    const MachineExplanation e = ExplainMachine(VirtualMachine());
    EXPECT_EQ(e.m_processorField, "BFEBFBFF000906EA");
    EXPECT_EQ(e.m_signature.m_family, 6u);
    EXPECT_EQ(e.m_signature.m_model, 158u);
    EXPECT_EQ(e.m_signature.m_stepping, 10u);
    EXPECT_TRUE(e.m_hypervisorBit);

    // The serial is used as it is, and said to be a placeholder.
    EXPECT_EQ(e.m_serial, "To be filled by O.E.M.");
    EXPECT_TRUE(e.m_placeholderSerial);
    ASSERT_EQ(e.m_systemInformation.size(), 1u);
    EXPECT_EQ(e.m_systemInformation[0].m_handle, 0x0001);
    EXPECT_EQ(e.m_systemInformation[0].m_serialIndex, 4u);
    EXPECT_EQ(e.m_systemInformation[0].m_manufacturer, "QEMU");

    // Every adapter in the system's order, with its verdict; the kept ones sorted into the code.
    ASSERT_EQ(e.m_adapters.size(), 4u);
    EXPECT_EQ(e.m_adapters[0].m_verdict, AdapterVerdict::Kept);
    EXPECT_EQ(e.m_adapters[1].m_verdict, AdapterVerdict::Wireless);
    EXPECT_EQ(e.m_adapters[2].m_verdict, AdapterVerdict::NotADevice);
    EXPECT_EQ(e.m_adapters[3].m_text, "00-1A-2B-3C-4D-5E");
    const std::vector<std::string> kept = {"00-1A-2B-3C-4D-5E", "52-54-00-12-34-56"};
    EXPECT_EQ(e.m_keptTexts, kept);
    EXPECT_EQ(e.m_assembled, "BFEBFBFF000906EA|To be filled by O.E.M.|00-1A-2B-3C-4D-5E&52-54-00-12-34-56");
    EXPECT_EQ(e.m_kept, "BFEBFBFF000906EA|TobefilledbyO.E.M.|001A2B3C4D5E&525400123456");
    const std::u16string code = ComposeMachineCode(e.m_processorField, e.m_serial, kept);
    EXPECT_EQ(e.m_code, std::string(code.begin(), code.end()));

    ASSERT_EQ(e.m_virtualSigns.size(), 3u);
    EXPECT_EQ(e.m_virtualSigns[0].m_kind, VirtualSign::HypervisorBit);
    EXPECT_EQ(e.m_virtualSigns[1].m_kind, VirtualSign::FirmwareNames);
    EXPECT_EQ(e.m_virtualSigns[1].m_detail, "QEMU Standard PC (Q35 + ICH9, 2009)");
    EXPECT_EQ(e.m_virtualSigns[2].m_detail, "/.dockerenv");

    const std::string report = ReportMachine(e);
    for (const char* part : {"hypervisor bit (CPUID leaf 1, ECX bit 31): set", "string 4", "a placeholder",
                             "  kept    52-54-00-12-34-56          eth0\n", "wlan0 (wireless)",
                             "virbr0 (not backed by a device)", "can change when the machine is moved"})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\nin\n" << report;
}

TEST(ExplainMachine, APlainDesktopShowsNoSignOfAVirtualMachine)
{
    MachineMaterial material;
    material.m_processor = Registers(0x00A20F12, 0, 0x7ED8320B, 0x178BFBFF);
    material.m_firmwareTable = WithHeader(RealShapedTableData("PF1ABCDE"));
    material.m_adapters = {Named("Intel(R) Ethernet Connection", Ethernet({0x0C, 0x11, 0x22, 0x33, 0x44, 0x55})),
                           Named("TAP-Windows Adapter V9", Ethernet({0x00, 0xFF, 0x12, 0x34, 0x56, 0x78}))};
    const MachineExplanation e = ExplainMachine(material);
    // A VPN's adapter counts like any other, and explain says where it comes from.
    ASSERT_EQ(e.m_keptTexts.size(), 2u);
    EXPECT_FALSE(e.m_adapters[0].m_namedVirtual);
    EXPECT_TRUE(e.m_adapters[1].m_namedVirtual);
    EXPECT_NE(ReportMachine(e).find("TAP-Windows Adapter V9 (virtual by its name"), std::string::npos);
    EXPECT_FALSE(e.m_hypervisorBit);
    EXPECT_FALSE(e.m_placeholderSerial);
    EXPECT_TRUE(e.m_virtualSigns.empty());
    EXPECT_EQ(e.m_serial, "PF1ABCDE");
    EXPECT_EQ(e.m_signature.m_family, 25u);  // 0xF plus the extended family 0xA
    EXPECT_EQ(e.m_signature.m_model, 0x21u);
    EXPECT_EQ(ReportMachine(e).find("looks virtual"), std::string::npos);
}

TEST(ExplainMachine, NoTableNoSerial)
{
    MachineMaterial material;
    const MachineExplanation e = ExplainMachine(material);
    EXPECT_FALSE(e.m_tablePresent);
    EXPECT_EQ(e.m_serial, "");
    EXPECT_EQ(e.m_assembled, "0000000000000000||");
    EXPECT_NE(ReportMachine(e).find("no SMBIOS table"), std::string::npos);
}

TEST(IsPlaceholderSerial, TheFirmwareMakersLeftovers)
{
    for (const char* placeholder : {"To be filled by O.E.M.", "To Be Filled By O.E.M.", " Default string ",
                                    "System Serial Number", "Not Specified", "0123456789"})
        EXPECT_TRUE(IsPlaceholderSerial(placeholder)) << placeholder;
    for (const char* serial : {"PF1ABCDE", "", "VMware-56 4d 1a", "To be filled"})
        EXPECT_FALSE(IsPlaceholderSerial(serial)) << serial;
}

TEST(DecodeMachineCode, EveryCodeOfTheCaseTableComesApart)
{
    for (const auto& c : MachineCodeCases()) {
        const DecodedMachineCode d = DecodeMachineCode(c.m_code);
        ASSERT_TRUE(d.m_valid) << c.m_what;
        EXPECT_EQ(d.m_bytes, c.m_kept) << c.m_what;
        EXPECT_EQ(d.m_processorField, c.m_processor) << c.m_what;
        EXPECT_EQ(d.m_serial, RemoveSeparators(c.m_serial)) << c.m_what;
        std::vector<std::string> adapters;
        for (const std::string& text : c.m_adapters)
            adapters.push_back(RemoveSeparators(text));
        EXPECT_EQ(d.m_adapters, adapters) << c.m_what;
    }
    // A serial may hold "|": the processor field ends at the first, the adapters begin after the last.
    const std::string bytes = "0000000000000000|a|b|0A0B";
    const DecodedMachineCode d =
        DecodeMachineCode(Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    EXPECT_EQ(d.m_serial, "a|b");
    EXPECT_EQ(d.m_adapters, std::vector<std::string>{"0A0B"});
    EXPECT_EQ(HyphenateAdapterText("001A2B3C4D5E"), "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(HyphenateAdapterText("0A0"), "0A0");
}

TEST(Base64Decode, TheEncodersTextsAndNothingElse)
{
    for (const auto& c : Base64Cases()) {
        std::string bytes;
        EXPECT_TRUE(Base64Decode(c.m_text, bytes)) << c.m_what;
        EXPECT_EQ(bytes, c.m_bytes) << c.m_what;
    }
    for (const char* text : {"Zg=", "Zg==Zg==", "Zh==", "Z===", "Zm9v!", "Zm 9v", "=Zm9"}) {
        std::string bytes;
        EXPECT_FALSE(Base64Decode(text, bytes)) << text;
    }
    EXPECT_FALSE(DecodeMachineCode("YWJj").m_valid) << "\"abc\" has no field bars";
}

TEST(Printable, OutsideBytesCannotSteerTheTerminal)
{
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"PF1 ABC", "PF1 ABC"},
        {"\x1b[2J", "\\x1B[2J"},
        {"a\\b", "a\\\\b"},
        {"\xe7\xa4\xba", "\xe7\xa4\xba"},
        {"\xc3", "\\xC3"},
        {"\xc2\x85", "\\xC2\\x85"},           // C1 control NEL
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"\x7f", "\\x7F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Printable(c.bytes), c.shown) << Hex(c.bytes);
}

}  // namespace
