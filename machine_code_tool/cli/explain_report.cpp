/*
 * Builds the plain-text reports of `machine-code explain`. ReportMachine lays out the fields of
 * this computer's code from a MachineExplanation. ReportCode lists the fields of one decoded code,
 * and ReportCodeComparison prints two such reports followed by the fields that differ. Every
 * labelled line goes through Row, which pads the label to a fixed column so the values line up.
 * Text taken from the firmware, the system or a given code passes through Printable before it is
 * shown. The functions keep no state and each returns one string for the caller to print.
 */
#include "cli/explain_report.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "common/byte_text.h"

namespace {

// Gives eight uppercase hex digits, padded with zeros, so 0x1F becomes "0000001F". The buffer
// holds those eight characters and the terminator.
std::string Hex8(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

// The quotes keep an empty value, or one with blanks at its ends, visible: an empty serial shows
// as "".
std::string Quoted(const std::string& bytes)
{
    return "\"" + Printable(bytes) + "\"";
}

std::string Row(const std::string& label, const std::string& value)
{
    std::string line = label;
    // Pads the label to 20 columns, or to one past its own length when it is longer. "Serial
    // number" (13 characters) gets 7 spaces, and an empty label becomes 20 spaces, which indents a
    // continuation line under the values.
    line.resize(std::max<std::size_t>(label.size() + 1, 20), ' ');
    return line + value + "\n";
}

// Shows each part that DecodeProcessorSignature takes from EAX in decimal and in hex. snprintf
// keeps the text within the 96 bytes.
std::string Signature(std::uint32_t eax)
{
    const ProcessorSignature s = DecodeProcessorSignature(eax);
    char text[96];
    std::snprintf(text, sizeof text, "family %u (0x%X), model %u (0x%X), stepping %u", s.m_family, s.m_family,
                  s.m_model, s.m_model, s.m_stepping);
    return text;
}

// The processor field of a code: EDX and EAX, and the signature in EAX.
std::string ProcessorRows(const std::string& field)
{
    std::string out = Row("Processor field", Quoted(field));
    std::uint32_t eax = 0;
    // When ProcessorFieldEax accepts the field, its first eight characters are shown as EDX and
    // the rest as EAX, with the decoded signature. Otherwise the field appears only quoted, with
    // no split.
    if (ProcessorFieldEax(field, eax)) {
        out += Row(
            "", "EDX " + field.substr(0, 8) + " (feature flags), EAX " + field.substr(8) + " (" + Signature(eax) + ")");
    } else {
        out += Row("", "not 16 hexadecimal digits: no code of this program has such a field");
    }
    return out;
}

// Joins the addresses with ", ", each hyphenated and escaped. An empty list reads "none", and an
// empty entry gets its own wording so it does not vanish between two commas.
std::string AdapterList(const std::vector<std::string>& adapters)
{
    if (adapters.empty())
        return "none";
    std::string out;
    for (const std::string& text : adapters)
        out += (out.empty() ? "" : ", ") +
               (text.empty() ? std::string("(an address of length 0)") : Printable(HyphenateAdapterText(text)));
    return out;
}

}  // namespace

// Sections in a fixed order: processor, serial number with where it came from, adapters with their
// verdicts, then the assembled, encoded and final code, and last the signs of a virtual machine.
std::string ReportMachine(const MachineExplanation& e, const std::string& deniedTable)
{
    std::string out;
    out += Row("Processor field", e.m_processorField);
    out += Row("", "EDX " + Hex8(e.m_edx) + " (feature flags), EAX " + Hex8(e.m_eax) + " (" + Signature(e.m_eax) + ")");
    out +=
        Row("", std::string("hypervisor bit (CPUID leaf 1, ECX bit 31): ") + (e.m_hypervisorBit ? "set" : "not set"));

    out += Row("Serial number", Quoted(e.m_serial));
    // Four cases for the serial: a table this user may not read, no table, a table without a type
    // 1 structure, and a table with one. The denied case is tested first because it too has no
    // table present and would otherwise get the generic wording.
    if (!e.m_tablePresent && !deniedTable.empty()) {
        out += Row("", "the SMBIOS table (" + Printable(deniedTable) +
                           ") is readable by root only, and this is not "
                           "root: the field is empty, so this code differs from the one root gets on this computer "
                           "(sudo machine-code)");
    } else if (!e.m_tablePresent) {
        out += Row("", "the system hands over no SMBIOS table (on Linux only root may read it): the field is empty");
    } else if (e.m_systemInformation.empty()) {
        out += Row("", "the SMBIOS table holds no System Information structure (type 1): the field is empty");
    } else {
        // When there are several System Information entries, the last one is taken as the serial's
        // source.
        const SystemInformationEntry& source = e.m_systemInformation.back();
        char handle[8];
        // The handle is printed as four hex digits, so handle 1 shows as 0x0001.
        std::snprintf(handle, sizeof handle, "0x%04X", static_cast<unsigned>(source.m_handle));
        if (source.m_serial.empty())
            out += Row("", "no System Information structure (type 1) gives a serial number: the field is empty");
        else
            out += Row("", std::string("from the System Information structure (type 1) with handle ") + handle +
                               ", string " + std::to_string(source.m_serialIndex));
        if (!source.m_manufacturer.empty() || !source.m_productName.empty())
            out += Row("", "maker and model: " + Quoted(source.m_manufacturer) + ", " + Quoted(source.m_productName));
        if (e.m_placeholderSerial)
            out += Row("",
                       "this is a placeholder that the firmware's maker left in the field: other machines of the "
                       "same model may have the same one; the code uses it as it is");
    }

    out += "Network adapters\n";
    if (e.m_adapters.empty())
        out += Row("", "none reported: the field is empty");
    for (const ExplainedAdapter& adapter : e.m_adapters) {
        // An adapter with empty text is still listed, as "(length 0)", so its row is never blank.
        const std::string text = adapter.m_text.empty() ? "(length 0)" : adapter.m_text;
        // Why an adapter is skipped follows its name below.
        const std::string verdict = adapter.m_verdict == AdapterVerdict::Kept ? "kept    " : "skipped ";
        std::string line = "  ";
        line += verdict;
        line += text;
        // Pads to column 37 so the names line up after the addresses; a longer line gets a single
        // space.
        line.resize(std::max<std::size_t>(line.size() + 1, 37), ' ');
        line += Printable(adapter.m_name);
        // Each adapter gets at most one note. Wireless or not-a-device is tested before the
        // named-virtual note, so a skipped adapter never shows that note.
        if (adapter.m_verdict == AdapterVerdict::Wireless)
            line += " (wireless)";
        else if (adapter.m_verdict == AdapterVerdict::NotADevice)
            line += " (not backed by a device)";
        else if (adapter.m_namedVirtual)
            line += " (virtual by its name: it counts, and comes and goes with its software)";
        out += line + "\n";
    }

    out += Row("Assembled", Quoted(e.m_assembled));
    out += Row("Encoded", Quoted(e.m_kept) + " (every other space or hyphen of a run removed)");
    out += Row("Machine code", e.m_code);

    // This section appears only when at least one sign was found; any kind other than the two
    // tested is shown as a container marker.
    if (!e.m_virtualSigns.empty()) {
        out += "\nThis computer looks virtual or containerised:\n";
        for (const VirtualSign& sign : e.m_virtualSigns) {
            if (sign.m_kind == VirtualSign::HypervisorBit)
                out += "  the processor reports a hypervisor\n";
            else if (sign.m_kind == VirtualSign::FirmwareNames)
                out += "  the firmware names a virtual machine: " + Quoted(sign.m_detail) + "\n";
            else
                out += "  container marker " + Printable(sign.m_detail) + "\n";
        }
        out +=
            "Its machine code can change when the machine is moved, cloned or re-created (a new serial\n"
            "number or new network addresses).\n";
    }
    return out;
}

// Shows the fields as the code holds them, without reading this computer.
std::string ReportCode(const std::string& code, const DecodedMachineCode& d)
{
    std::string out = Row("Machine code", Printable(code));
    out += ProcessorRows(d.m_processorField);
    out += Row("Serial number", Quoted(d.m_serial) + " (spaces and hyphens as the code holds them)");
    out += Row("Network adapters", AdapterList(d.m_adapters));
    return out;
}

std::string ReportCodeComparison(const std::string& first, const DecodedMachineCode& a, const std::string& second,
                                 const DecodedMachineCode& b)
{
    std::string out = "First code\n" + ReportCode(first, a) + "\nSecond code\n" + ReportCode(second, b) + "\n";
    // When the bytes are identical, the field-by-field comparison is skipped.
    if (a.m_bytes == b.m_bytes)
        return out + "The two codes are the same.\n";
    out += "Differences\n";
    out += Row("  processor field", a.m_processorField == b.m_processorField ? "same" : "differs");
    out += Row("  serial number", a.m_serial == b.m_serial ? "same" : "differs");
    std::vector<std::string> onlyFirst, onlySecond;
    // The copies are sorted because set_difference needs sorted ranges, while the originals keep
    // their order for the reordering test below. Duplicates count: an address present twice in the
    // first list and once in the second is listed once under "only in the first".
    std::vector<std::string> sa = a.m_adapters, sb = b.m_adapters;
    std::sort(sa.begin(), sa.end());
    std::sort(sb.begin(), sb.end());
    std::set_difference(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(onlyFirst));
    std::set_difference(sb.begin(), sb.end(), sa.begin(), sa.end(), std::back_inserter(onlySecond));
    if (onlyFirst.empty() && onlySecond.empty()) {
        // With both differences empty but the vectors unequal, only the order differs; for example
        // [A, B] against [B, A].
        out += Row("  network adapters", a.m_adapters == b.m_adapters ? "same" : "the same addresses in another order");
    } else {
        out += Row("  network adapters", "differ");
        if (!onlyFirst.empty())
            out += Row("", "only in the first: " + AdapterList(onlyFirst));
        if (!onlySecond.empty())
            out += Row("", "only in the second: " + AdapterList(onlySecond));
    }
    return out;
}
