/*
 * Gathers a computer's raw hardware material and shows how the machine code comes out of it, and
 * also takes a handed-over code apart again. ExplainMachine repeats the code's own steps on the
 * material: formatting, the SMBIOS walk, adapter filtering and composition. Along the way it
 * records each intermediate text, a verdict per adapter and signs of virtualization.
 * DecodeMachineCode splits a code's decoded bytes at its separators, and IsComposedMachineCode and
 * HyphenateAdapterText build on that result.
 */
#include "machine_id/machine_explanation.h"

#include <algorithm>
#include <cctype>

#include "common/base64.h"
#include "machine_id/hardware_ids.h"
#include "machine_id/identifier_text.h"
#include "machine_id/machine_string.h"

namespace {

// Lower-cases byte by byte; the cast to unsigned char keeps bytes above 127 in the range
// std::tolower accepts.
std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips leading and trailing spaces and tabs, and blanks only give empty. For "  ab ", first is 2
// and last is 3, so substr(2, 2) gives "ab".
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// What firmware of common hypervisors and clouds writes into the System Information
// manufacturer and product names, in lower case.
const char* const kVirtualFirmwareNames[] = {
    "qemu",
    "kvm",
    "vmware",
    "virtualbox",
    "innotek",
    "xen",
    "hvm domu",
    "bochs",
    "parallels",
    "virtual machine",
    "hyper-v",
    "amazon ec2",
    "google compute engine",
    "openstack",
    "bhyve",
    "nutanix",
    "ovirt",
    "rhev",
    "digitalocean",
    "alibaba cloud",
    "standard pc (",
};

// Words in the names of virtual network adapters (Windows descriptions such as "Hyper-V Virtual
// Ethernet Adapter", "TAP-Windows Adapter V9", "VirtualBox Host-Only Ethernet Adapter"), in lower
// case.
const char* const kVirtualAdapterNames[] = {
    "virtual",   "hyper-v",  "vmware",    "virtualbox", "tap-windows", "vpn",      "wintun",
    "wireguard", "zerotier", "tailscale", "docker",     "vethernet",   "loopback", "npcap",
};

}  // namespace

// Separate statements fix the order in which the four platform sources are asked.
MachineMaterial ReadMachineMaterial()
{
    MachineMaterial material;
    material.m_processor = ReadProcessorRegisters();
    material.m_firmwareTable = ReadFirmwareTable();
    material.m_adapters = ReadAdapterInterfaces();
    material.m_containerMarkers = ReadContainerMarkers();
    return material;
}

bool ProcessorFieldEax(const std::string& field, std::uint32_t& eax)
{
    // Requiring exactly 16 upper-case hex digits means stoul below cannot fail, and the last eight
    // digits fit in 32 bits.
    if (field.size() != 16 || field.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return false;
    // The last eight digits are EAX, because FormatProcessorId writes EDX first.
    eax = static_cast<std::uint32_t>(std::stoul(field.substr(8), nullptr, 16));
    return true;
}

ProcessorSignature DecodeProcessorSignature(std::uint32_t eax)
{
    ProcessorSignature signature;
    const unsigned family = (eax >> 8) & 0xF;
    const unsigned model = (eax >> 4) & 0xF;
    signature.m_stepping = eax & 0xF;
    // For example, EAX 0x000906EA has family 6, base model 0xE and extended model 9, giving model
    // 0x9E and stepping 0xA.
    signature.m_family = family == 0xF ? family + ((eax >> 20) & 0xFF) : family;
    signature.m_model = family == 0x6 || family == 0xF ? model + (((eax >> 16) & 0xF) << 4) : model;
    return signature;
}

bool IsPlaceholderSerial(const std::string& serial)
{
    static const char* const placeholders[] = {
        "to be filled by o.e.m.",
        "default string",
        "system serial number",
        "chassis serial number",
        "not specified",
        "not applicable",
        "none",
        "n/a",
        "oem",
        "o.e.m.",
        "0",
        "00000000",
        "0000000000",
        "0123456789",
        "123456789",
        "1234567890",
        "xxxxxxxxxx",
        "serial number",
        "invalid",
    };
    // The whole trimmed, lower-cased text must equal an entry. So "  Default String " matches, but
    // a serial that merely contains "none" does not.
    const std::string text = Lower(Trimmed(serial));
    return std::find(std::begin(placeholders), std::end(placeholders), text) != std::end(placeholders);
}

MachineExplanation ExplainMachine(const MachineMaterial& material)
{
    MachineExplanation out;
    out.m_eax = material.m_processor.m_eax;
    out.m_edx = material.m_processor.m_edx;
    out.m_processorField = FormatProcessorId(material.m_processor);
    out.m_signature = DecodeProcessorSignature(material.m_processor.m_eax);
    out.m_hypervisorBit = (material.m_processor.m_ecx >> 31) != 0;

    const std::string& table = material.m_firmwareTable;
    out.m_tablePresent = !table.empty();
    // This repeats the serial walk with recording turned on. The serial itself comes from
    // SerialFromFirmwareTable, so it is converted exactly as in the code.
    out.m_systemInformation = ListSystemInformation(reinterpret_cast<const unsigned char*>(table.data()), table.size());
    out.m_serial = SerialFromFirmwareTable(table);
    // The walk stops at the structure whose serial it returns, so the last entry is that one, or
    // else the last one met, whose serial is empty and never a placeholder.
    if (!out.m_systemInformation.empty())
        out.m_placeholderSerial = IsPlaceholderSerial(out.m_systemInformation.back().m_serial);

    // Only adapters backed by a device reach ListAdapterTexts, which then drops wireless ones and
    // sorts the rest, just as for the code.
    std::vector<AdapterRecord> counted;
    for (const AdapterInterface& adapter : material.m_adapters) {
        ExplainedAdapter explained;
        explained.m_name = adapter.m_name;
        explained.m_text = FormatAdapterAddress(adapter.m_record);
        const std::string lowerName = Lower(adapter.m_name);
        // A listed word anywhere in the lower-cased name sets the flag, which never changes
        // whether the adapter counts.
        for (const char* word : kVirtualAdapterNames)
            explained.m_namedVirtual = explained.m_namedVirtual || lowerName.find(word) != std::string::npos;
        if (!adapter.m_backedByDevice) {
            explained.m_verdict = AdapterVerdict::NotADevice;
        } else {
            counted.push_back(adapter.m_record);
            // Wireless records are still passed on, because ListAdapterTexts drops them itself;
            // this verdict only reports that. All other adapters stay Kept.
            if (adapter.m_record.m_type == WirelessAdapterType)
                explained.m_verdict = AdapterVerdict::Wireless;
        }
        out.m_adapters.push_back(explained);
    }
    // The same steps as GetMachineCode, on the material shown.
    out.m_keptTexts = ListAdapterTexts(counted);
    // The intermediate strings are kept for display, while ComposeMachineCode repeats these steps
    // itself to produce the encoded code.
    out.m_assembled = AssembleMachineString(out.m_processorField, out.m_serial, out.m_keptTexts);
    out.m_kept = RemoveSeparators(out.m_assembled);
    const std::u16string code = ComposeMachineCode(out.m_processorField, out.m_serial, out.m_keptTexts);
    // Narrowing back to bytes loses nothing, because every Base64 character is ASCII.
    out.m_code.assign(code.begin(), code.end());

    if (out.m_hypervisorBit)
        out.m_virtualSigns.push_back({VirtualSign::HypervisorBit, std::string()});
    for (const SystemInformationEntry& entry : out.m_systemInformation) {
        // Joining manufacturer and product lets a name such as "amazon ec2" span both fields;
        // trimming drops the joining space when either is empty.
        const std::string names = Trimmed(entry.m_manufacturer + " " + entry.m_productName);
        const std::string lower = Lower(names);
        for (const char* name : kVirtualFirmwareNames) {
            if (lower.find(name) != std::string::npos) {
                out.m_virtualSigns.push_back({VirtualSign::FirmwareNames, names});
                // At most one sign is recorded per structure, however many names match.
                break;
            }
        }
    }
    for (const std::string& marker : material.m_containerMarkers)
        out.m_virtualSigns.push_back({VirtualSign::ContainerMarker, marker});
    return out;
}

DecodedMachineCode DecodeMachineCode(const std::string& code)
{
    DecodedMachineCode out;
    // On invalid Base64, m_valid stays false and m_bytes holds whatever the decoder left.
    if (!Base64Decode(code, out.m_bytes))
        return out;
    const std::size_t first = out.m_bytes.find('|');
    const std::size_t last = out.m_bytes.rfind('|');
    // A code needs two '|'; first == last means only one was found.
    if (first == std::string::npos || first == last)
        return out;
    out.m_valid = true;
    out.m_processorField = out.m_bytes.substr(0, first);
    // The serial is everything between the first and last '|', so "A|B|C|D" gives serial "B|C".
    out.m_serial = out.m_bytes.substr(first + 1, last - first - 1);
    const std::string adapters = out.m_bytes.substr(last + 1);
    // An empty adapter field gives no entries, while "A&&B" gives three, the middle one empty.
    if (!adapters.empty()) {
        std::size_t at = 0;
        for (;;) {
            const std::size_t amp = adapters.find('&', at);
            // Each piece runs to the next '&' or, for the last piece, to the end, so "01&02" gives
            // "01" and "02".
            out.m_adapters.push_back(adapters.substr(at, amp == std::string::npos ? std::string::npos : amp - at));
            if (amp == std::string::npos)
                break;
            at = amp + 1;
        }
    }
    return out;
}

bool IsComposedMachineCode(const std::string& code)
{
    const DecodedMachineCode decoded = DecodeMachineCode(code);
    if (!decoded.m_valid)
        return false;
    auto hex = [](const std::string& text) { return text.find_first_not_of("0123456789ABCDEF") == std::string::npos; };
    // An empty processor field is accepted; any other must be the 16 digits that FormatProcessorId
    // writes.
    if (!decoded.m_processorField.empty() && (decoded.m_processorField.size() != 16 || !hex(decoded.m_processorField)))
        return false;
    for (const std::string& adapter : decoded.m_adapters) {
        // With hyphens gone, each address byte is two digits, at most MaxAdapterAddressLength
        // bytes. An empty text passes all three checks.
        if (adapter.size() % 2 != 0 || adapter.size() > 2 * MaxAdapterAddressLength || !hex(adapter))
            return false;
    }
    return true;
}

std::string HyphenateAdapterText(const std::string& text)
{
    // Anything but a non-empty, even-length run of upper-case hex digits is returned unchanged.
    if (text.empty() || text.size() % 2 != 0 || text.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (i != 0)
            out += '-';
        // Each pair is copied behind a hyphen, so "001A2B" gives "00-1A-2B".
        out += text.substr(i, 2);
    }
    return out;
}
