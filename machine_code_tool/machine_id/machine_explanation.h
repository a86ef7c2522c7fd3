// What a machine code is made of: on this computer, from the raw material the code is computed
// from, and for a code that someone hands over. For support, when a customer's code changed.
// Pure functions of the material, like the code itself; nothing here changes the code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine_id/smbios.h"
#include "platform/hardware.h"

// The raw material of one computer, as the platform hands it over.
struct MachineMaterial {
    ProcessorRegisters m_processor;
    std::string m_firmwareTable;
    std::vector<AdapterInterface> m_adapters;
    std::vector<std::string> m_containerMarkers;
};

// Reads this computer's material from the platform.
MachineMaterial ReadMachineMaterial();

// The family, model and stepping that a CPUID leaf 1 EAX value encodes, with the extended family
// and model folded in as both vendors define them (extended family added for family 15, extended
// model for families 6 and 15).
struct ProcessorSignature {
    unsigned m_family = 0;
    unsigned m_model = 0;
    unsigned m_stepping = 0;
};
ProcessorSignature DecodeProcessorSignature(std::uint32_t eax);

// The EAX of a code's processor field as this program writes it: 16 upper-case hexadecimal
// digits, EDX's 8 and then EAX's 8. False for any other text.
bool ProcessorFieldEax(const std::string& field, std::uint32_t& eax);

// Whether a serial number is one of the texts that firmware leaves in the field when the maker
// did not fill it in ("To be filled by O.E.M.", "Default string", "System Serial Number", ...):
// then every machine of that model has the same one. Letter case and surrounding blanks do not
// matter.
bool IsPlaceholderSerial(const std::string& serial);

// Why an adapter counts or not.
enum class AdapterVerdict {
    Kept,
    Wireless,    // type 71: left out
    NotADevice,  // a Linux interface with no device behind it: left out
};

struct ExplainedAdapter {
    std::string m_name;
    std::string m_text;  // the address text, "00-1A-2B-3C-4D-5E"
    AdapterVerdict m_verdict = AdapterVerdict::Kept;
    // Its name says it is a virtual adapter (of a hypervisor, a VPN or container software), which
    // counts like any other but comes and goes with that software, and the code with it.
    bool m_namedVirtual = false;
};

// A sign that the computer is a virtual machine or a container, whose code may change when it is
// moved, cloned or re-created.
struct VirtualSign {
    enum Kind { HypervisorBit, FirmwareNames, ContainerMarker };
    Kind m_kind;
    std::string m_detail;  // the firmware's names, or the marker found; empty for the bit
};

struct MachineExplanation {
    std::string m_processorField;  // the 16 digits of the code
    std::uint32_t m_eax = 0;
    std::uint32_t m_edx = 0;
    ProcessorSignature m_signature;
    bool m_hypervisorBit = false;  // CPUID leaf 1, ECX bit 31
    bool m_tablePresent = false;   // the system handed over a firmware table
    // The System Information structures the serial walk handled, in table order; the serial came
    // from the last one when it has one. Empty when the walk met none.
    std::vector<SystemInformationEntry> m_systemInformation;
    std::string m_serial;  // the serial field (UTF-8), as the code holds it
    bool m_placeholderSerial = false;
    std::vector<ExplainedAdapter> m_adapters;  // in the system's order
    std::vector<std::string> m_keptTexts;      // sorted, as the code joins them
    std::string m_assembled;                   // before the removal of spaces and hyphens
    std::string m_kept;                        // after it: the bytes the code encodes
    std::string m_code;
    std::vector<VirtualSign> m_virtualSigns;
};

MachineExplanation ExplainMachine(const MachineMaterial& material);

// A machine code taken apart: its bytes and the three fields.
struct DecodedMachineCode {
    bool m_valid = false;  // standard Base64 of text with two "|": the form every code has
    std::string m_bytes;
    std::string m_processorField;
    std::string m_serial;
    std::vector<std::string> m_adapters;  // as the code holds them: hyphens removed
};

// Decodes a machine code. The processor field is what stands before the first "|" and the
// adapter field what follows the last one (neither can hold a "|"); the serial is what lies
// between, "|" included.
DecodedMachineCode DecodeMachineCode(const std::string& code);

// Whether `code` is one that GetMachineCode composes: well formed (DecodeMachineCode), with a
// processor field of 16 hexadecimal digits (or none, where the processor gave nothing) and
// adapter texts of pairs of hexadecimal digits, at most eight (or none). A piece of a code cut
// short mostly is not; read-request joins the lines of a code that a mail program broke only into
// one that is.
bool IsComposedMachineCode(const std::string& code);

// An adapter text of the code ("001A2B3C4D5E") with its hyphens back ("00-1A-2B-3C-4D-5E"), when
// it is an even number of hexadecimal digits; otherwise the text as it is.
std::string HyphenateAdapterText(const std::string& text);
