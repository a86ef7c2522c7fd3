// The Win32 hardware sources answer under Wine, and agree with what the native build reads from
// the same computer (passed in by run_under_wine.cmake).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include "common/wide_to_utf8.h"
#include "machine_id/hardware_ids.h"
#include "machine_id/identifier_text.h"
#include "platform/hardware.h"
#include "support/machine_id_cases.h"

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (begin <= text.size() && !text.empty()) {
        const std::size_t end = std::min(text.find(',', begin), text.size());
        parts.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return parts;
}

TEST(Win32Processor, SameSixteenDigitsAsTheNativeBuild)
{
    const std::string id = GetProcessorId();
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    const std::string native = Environment("MCT_NATIVE_PROCESSOR_ID");
    if (native.empty())
        GTEST_SKIP() << "no native processor id given";
    // CPUID runs on the same processor either way: the intrinsic and <cpuid.h> must agree.
    EXPECT_EQ(id, native);
}

// Walks the table the way a careful reader would, to show it is whole: every structure fits, every
// string set is closed, and the last one ends exactly where the data does.
TEST(Win32FirmwareTable, IsReadableToItsEnd)
{
    const std::string table = ReadFirmwareTable();
    ASSERT_GE(table.size(), 8u) << "GetSystemFirmwareTable gave no raw SMBIOS table";
    const auto* bytes = reinterpret_cast<const unsigned char*>(table.data());
    const std::uint32_t length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (std::uint32_t(bytes[7]) << 24);
    EXPECT_EQ(length, table.size() - 8) << "SMBIOS " << int(bytes[1]) << "." << int(bytes[2]);

    std::string types;
    bool systemInformation = false;
    std::size_t at = 8;
    while (at < table.size()) {
        ASSERT_LE(at + 4, table.size()) << "structure header cut at " << at << "; types so far " << types;
        const std::size_t formatted = bytes[at + 1];
        ASSERT_GE(formatted, 4u) << "at " << at;
        ASSERT_LE(at + formatted, table.size()) << "at " << at;
        types += std::to_string(bytes[at]) + " ";
        systemInformation = systemInformation || bytes[at] == 1;
        std::size_t close = at + formatted;
        while (close + 1 < table.size() && !(bytes[close] == 0 && bytes[close + 1] == 0))
            ++close;
        ASSERT_LT(close + 1, table.size()) << "unclosed string set at " << at;
        at = close + 2;
    }
    EXPECT_EQ(at, table.size());
    EXPECT_TRUE(systemInformation) << "structure types: " << types;
    std::printf("SMBIOS %d.%d, %zu bytes, structure types %s, serial \"%s\"\n", bytes[1], bytes[2], table.size(),
                types.c_str(), GetFirmwareSerial().c_str());
}

TEST(Win32Adapters, ListHoldsTheNativeAdapters)
{
    const std::vector<AdapterRecord> records = ReadAdapterRecords();
    for (const AdapterRecord& record : records)
        std::printf("adapter type %u, length %u: %s\n", record.m_type, record.m_addressLength,
                    FormatAdapterAddress(record).c_str());
    const std::vector<std::string> texts = ListAdapterTexts(records);
    EXPECT_EQ(GetAdapterAddresses(), texts);
    // Wine lists every interface but loopback; the Linux side only those backed by a device.
    for (const std::string& native : SplitAtCommas(Environment("MCT_NATIVE_ADAPTERS"))) {
        if (!native.empty()) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), native), texts.end()) << native << " missing under Wine";
        }
    }
}

// What explain lists: the same adapters in the same order, each with its description.
TEST(Win32Adapters, InterfacesAreTheRecordsWithTheirDescriptions)
{
    const std::vector<AdapterRecord> records = ReadAdapterRecords();
    const std::vector<AdapterInterface> interfaces = ReadAdapterInterfaces();
    ASSERT_EQ(interfaces.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::printf("adapter \"%s\"\n", interfaces[i].m_name.c_str());
        EXPECT_TRUE(interfaces[i].m_backedByDevice);
        EXPECT_EQ(interfaces[i].m_record.m_type, records[i].m_type);
        EXPECT_EQ(FormatAdapterAddress(interfaces[i].m_record), FormatAdapterAddress(records[i]));
        EXPECT_FALSE(interfaces[i].m_name.empty()) << "adapter " << i;
    }
    EXPECT_TRUE(ReadContainerMarkers().empty());
}

TEST(Win32ConvertOemToUtf16, ReadsTheOemCodePageNotTheAnsiOne)
{
    const struct {
        UINT codePage;
        const char* what;
        std::string bytes;
        std::u16string text;
        std::string utf8;
    } cases[] = {
        // In the ANSI code page 1252, 0x82 would be a low quotation mark (U+201A).
        {437, "e acute", "SN\x82", u"SN\u00E9", "SN\xC3\xA9"},
        {437, "box drawing and Greek", "\xC9\xE9", u"\u2554\u0398", "\xE2\x95\x94\xCE\x98"},
        {936, "two-byte character", "\xC4\xE3-7", u"\u4F60-7", "\xE4\xBD\xA0-7"},
    };
    const UINT oem = GetOEMCP();
    int checked = 0;
    for (const auto& c : cases) {
        if (c.codePage != oem)
            continue;
        ++checked;
        const std::u16string text = ConvertOemToUtf16(c.bytes);
        EXPECT_TRUE(text == c.text) << c.what << " in code page " << oem;
        EXPECT_EQ(WideToUtf8(text), c.utf8) << c.what << " in code page " << oem;
    }
    if (checked == 0)
        GTEST_SKIP() << "no cases for OEM code page " << oem;
}

}  // namespace
