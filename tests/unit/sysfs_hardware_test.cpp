// The Linux hardware layer on fixture trees laid out like /sys: the SMBIOS export and the
// network class directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine_id/identifier_text.h"
#include "machine_id/smbios.h"
#include "platform/hardware.h"
#include "platform/sysfs_hardware.h"
#include "support/machine_id_cases.h"

namespace {

namespace fs = std::filesystem;
using namespace machine_id_cases;

// A fresh directory, removed with everything in it at the end of the test.
class FixtureTree : public ::testing::Test {
protected:
    // mkdtemp fills in the X's in place, hence the writable string. If it fails, the test stops
    // before any file is written.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "mct-sysfs-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_root = pattern;
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    void Write(const fs::path& relative, const std::string& content)
    {
        fs::create_directories((m_root / relative).parent_path());
        // Binary mode writes the content byte for byte, which the table and address checks compare
        // exactly.
        std::ofstream(m_root / relative, std::ios::binary) << content;
    }
    void Link(const fs::path& relative, const fs::path& target)
    {
        fs::create_directories((m_root / relative).parent_path());
        // The target is stored as given and need not exist; eth9 relies on that.
        fs::create_symlink(target, m_root / relative);
    }
    // An interface directory as the kernel lays it out; `device` and `extra` entries as asked.
    void Interface(const std::string& name, int index, const std::string& address, bool device,
                   const std::string& extra = std::string())
    {
        // Lays out class/net/<name> with an ifindex ending in a line feed, as the kernel writes
        // it, and an address. `device` adds the device link, and `extra` adds an empty
        // subdirectory such as phy80211, wireless or bridge.
        const fs::path dir = fs::path("class/net") / name;
        Write(dir / "ifindex", std::to_string(index) + "\n");
        Write(dir / "address", address);
        if (device)
            Link(dir / "device", "../../../devices/pci0000:00/0000:00:1f.6");
        if (!extra.empty())
            fs::create_directories(m_root / dir / extra);
    }
    fs::path m_root;
};

std::string SerialOf(const std::string& table)
{
    return FindSystemSerial(reinterpret_cast<const unsigned char*>(table.data()), table.size());
}

// An address parses only as colon-separated pairs of hex digits in either case, with an optional
// trailing line feed; anything else gives length 0. The length counts every byte read (20 for
// InfiniBand), while the formatted text keeps at most the first 8, uppercase and joined by
// hyphens.
TEST(ParseHardwareAddress, SysfsAddressTexts)
{
    const struct {
        const char* what;
        std::string text;
        unsigned length;
        std::string formatted;
    } cases[] = {
        {"Ethernet, as the kernel writes it", "02:fc:00:00:00:01\n", 6, "02-FC-00-00-00-01"},
        {"uppercase digits, no newline", "00:1A:2B:3C:4D:5E", 6, "00-1A-2B-3C-4D-5E"},
        {"empty file (raw-IP modem)", "\n", 0, ""},
        {"nothing at all", "", 0, ""},
        {"InfiniBand: 20 bytes, 8 kept", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:0b:0c\n", 20,
         "80-00-02-08-FE-80-00-00"},
        {"one byte", "0a\n", 1, "0A"},
        {"one digit per byte", "0:11:22:33:44:55\n", 0, ""},
        {"hyphens instead of colons", "00-11-22-33-44-55\n", 0, ""},
        {"not hexadecimal", "zz:11:22:33:44:55\n", 0, ""},
        {"trailing colon", "00:11:22:\n", 0, ""},
    };
    for (const auto& c : cases) {
        const AdapterRecord record = ParseHardwareAddress(c.text);
        EXPECT_EQ(record.m_addressLength, c.length) << c.what << ": \"" << c.text << "\"";
        EXPECT_EQ(FormatAdapterAddress(record), c.formatted) << c.what << ": \"" << c.text << "\"";
    }
}

// The header is 8 bytes: 0, major, minor, a revision byte, then the table length little-endian, so
// 0x1234 becomes 34 12 00 00. The 64-bit entry point supplies all three version bytes (3, 2, 1),
// and the 32-bit one only major and minor (2, 8). The legacy one splits its BCD byte 0x21 into 2
// and 1. Unknown or truncated entry points give an empty header.
TEST(BuildFirmwareTableHeader, FromEachKindOfEntryPoint)
{
    const struct {
        const char* what;
        std::string entryPoint;
        std::string header;  // for a table of 0x1234 bytes
    } cases[] = {
        {"64-bit entry point, SMBIOS 3.2 revision 1",
         "_SM3_" + Bytes({0x5C, 0x18, 3, 2, 1, 1, 0, 0x34, 0x12, 0, 0, 0, 0x80, 0x7B, 0, 0, 0, 0, 0}),
         Bytes({0, 3, 2, 1, 0x34, 0x12, 0, 0})},
        {"32-bit entry point, SMBIOS 2.8",
         "_SM_" + Bytes({0xAB, 0x1F, 2, 8, 0xFF, 0, 0, 0, 0, 0, 0, 0}) + "_DMI_" +
             Bytes({0x12, 0x34, 0x12, 0, 0x90, 0x0F, 0, 0x10, 0, 0x28}),
         Bytes({0, 2, 8, 0, 0x34, 0x12, 0, 0})},
        {"legacy DMI entry point, BCD version 2.1",
         "_DMI_" + Bytes({0x12, 0x34, 0x12, 0, 0x90, 0x0F, 0, 0x10, 0, 0x21}), Bytes({0, 2, 1, 0, 0x34, 0x12, 0, 0})},
        {"unknown anchor", "_XX_" + std::string(27, '\0'), ""},
        {"64-bit anchor cut short", "_SM3_" + Bytes({0x5C, 0x18}), ""},
        {"legacy anchor cut before its version", "_DMI_" + Bytes({0x12, 0x34, 0x12, 0, 0x90, 0x0F, 0, 0x10, 0}), ""},
        {"empty file", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(BuildFirmwareTableHeader(c.entryPoint, 0x1234)), Hex(c.header)) << c.what;
}

TEST_F(FixtureTree, FirmwareTableIsHeaderAndData)
{
    const std::string data = RealShapedTableData("PF1ABCDE");
    Write("dmi/smbios_entry_point", "_SM3_" + Bytes({0x5C, 0x18, 3, 3, 0, 1, 0, 0, 0x10, 0, 0}));
    Write("dmi/DMI", data);
    const std::string table =
        ReadFirmwareTableFrom((m_root / "dmi/smbios_entry_point").string(), (m_root / "dmi/DMI").string());
    // Only the version bytes, now 3.3, differ from the helper's header, and the serial is still
    // found through the assembled table.
    EXPECT_EQ(Hex(table), Hex(WithHeader(data).replace(1, 2, Bytes({3, 3}))));
    EXPECT_EQ(SerialOf(table), "PF1ABCDE");
}

TEST_F(FixtureTree, FirmwareTableIsEmptyWhenAFileCannotBeRead)
{
    // This entry point is enough to give a version, so each failure below comes from the other
    // argument.
    Write("dmi/smbios_entry_point", "_SM3_" + Bytes({0x5C, 0x18, 3, 3, 0, 1, 0}));
    Write("dmi/DMI", RealShapedTableData("PF1ABCDE"));
    const std::string entry = (m_root / "dmi/smbios_entry_point").string();
    const std::string dmi = (m_root / "dmi/DMI").string();
    const std::string missing = (m_root / "dmi/missing").string();
    EXPECT_EQ(ReadFirmwareTableFrom(missing, dmi), "") << "no entry point";
    EXPECT_EQ(ReadFirmwareTableFrom(entry, missing), "") << "no table";
    // A directory at the entry-point path also reads as a failure.
    EXPECT_EQ(ReadFirmwareTableFrom(m_root.string(), dmi), "") << "entry point is a directory";
    Write("dmi/bad_entry_point", "garbage");
    EXPECT_EQ(ReadFirmwareTableFrom((m_root / "dmi/bad_entry_point").string(), dmi), "") << "unknown entry point";
}

TEST_F(FixtureTree, AdaptersAreTheDeviceBackedInterfacesInIndexOrder)
{
    // Only interfaces with a device link become records, ordered by ifindex, so wlan1 (7) follows
    // wwan0 (6) and enx0c1122334455 (10) follows eth9 (9). A phy80211 or wireless subdirectory
    // makes the type wireless. wwan0's empty address still yields an Ethernet record with empty
    // text.
    Interface("lo", 1, "00:00:00:00:00:00\n", false);
    Interface("enp0s31f6", 2, "00:1a:2b:3c:4d:5e\n", true);
    Interface("wlp2s0", 3, "66:77:88:99:aa:bb\n", true, "phy80211");
    Interface("wlan1", 7, "66:77:88:99:aa:cc\n", true, "wireless");
    Interface("docker0", 4, "02:42:ac:11:00:01\n", false, "bridge");
    Interface("veth1a2b3c", 5, "aa:bb:cc:dd:ee:ff\n", false);
    Interface("wwan0", 6, "\n", true);
    Interface("enx0c1122334455", 10, "0c:11:22:33:44:55\n", true);
    // A `device` link whose target is not visible (as in a container) still counts.
    Write("class/net/eth9/ifindex", "9\n");
    Write("class/net/eth9/address", "0c:11:22:33:44:56\n");
    Link("class/net/eth9/device", "/nonexistent/device");

    const std::vector<AdapterRecord> records = ReadAdapterRecordsFrom((m_root / "class/net").string());
    const struct {
        unsigned type;
        std::string text;
    } expected[] = {
        {EthernetAdapterType, "00-1A-2B-3C-4D-5E"},
        {WirelessAdapterType, "66-77-88-99-AA-BB"},
        {EthernetAdapterType, ""},
        {WirelessAdapterType, "66-77-88-99-AA-CC"},
        {EthernetAdapterType, "0C-11-22-33-44-56"},
        {EthernetAdapterType, "0C-11-22-33-44-55"},
    };
    // ASSERT here means the loop never indexes past expected.
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].m_type, expected[i].type) << "record " << i;
        EXPECT_EQ(FormatAdapterAddress(records[i]), expected[i].text) << "record " << i;
    }

    // What explain shows: every interface in the same order, those without a device marked, and
    // the device-backed ones exactly the records above.
    const std::vector<AdapterInterface> interfaces = ReadAdapterInterfacesFrom((m_root / "class/net").string());
    std::string names;
    std::size_t counted = 0;
    for (const AdapterInterface& found : interfaces) {
        names += found.m_name + (found.m_backedByDevice ? " " : "(virtual) ");
        if (found.m_backedByDevice) {
            // This stops the loop before records[counted] could be read past its end.
            ASSERT_LT(counted, records.size());
            EXPECT_EQ(FormatAdapterAddress(found.m_record), FormatAdapterAddress(records[counted])) << found.m_name;
            EXPECT_EQ(found.m_record.m_type, records[counted].m_type) << found.m_name;
            ++counted;
        }
    }
    // Interfaces without a device keep their place in the same ifindex order, which puts docker0
    // and veth1a2b3c between device-backed ones.
    EXPECT_EQ(names,
              "lo(virtual) enp0s31f6 wlp2s0 docker0(virtual) veth1a2b3c(virtual) wwan0 wlan1 eth9 "
              "enx0c1122334455 ");
    EXPECT_EQ(counted, records.size());
}

// Markers are paths from the root, in a fixed order: /.dockerenv, /run/systemd/container, then the
// cgroup file with the container kind found in its line. A cgroup line naming no container yields
// nothing, and an empty root yields an empty list.
TEST_F(FixtureTree, ContainerMarkers)
{
    EXPECT_TRUE(ReadContainerMarkersFrom(m_root.string()).empty());
    Write("proc/self/cgroup", "0::/init.scope\n");
    EXPECT_TRUE(ReadContainerMarkersFrom(m_root.string()).empty()) << "a host's own cgroup";
    Write(".dockerenv", "");
    Write("run/systemd/container", "podman\n");
    Write("proc/self/cgroup", "0::/system.slice/docker-4f1c.scope\n");
    const std::vector<std::string> markers = ReadContainerMarkersFrom(m_root.string());
    const std::vector<std::string> expected = {"/.dockerenv", "/run/systemd/container", "/proc/self/cgroup: docker"};
    EXPECT_EQ(markers, expected);
}

TEST_F(FixtureTree, NoAdaptersWhenTheDirectoryIsMissing)
{
    // A missing class/net directory gives an empty list rather than an error.
    EXPECT_TRUE(ReadAdapterRecordsFrom((m_root / "class/net").string()).empty());
}

// Every byte from 1 to 255 becomes the code unit of the same value, one unit per byte, which is
// ISO-8859-1 decoding. Byte 0 is not in the input.
TEST(ConvertOemToUtf16, LinuxReadsIso88591WhateverTheLocale)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string text = ConvertOemToUtf16(all);
    ASSERT_EQ(text.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(static_cast<unsigned>(text[i]), static_cast<unsigned char>(all[i])) << "byte " << i + 1;
}

}  // namespace
