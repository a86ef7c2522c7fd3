// The texts of the processor and adapter identifiers, from the raw material of platform/hardware.h.
#pragma once

#include <string>
#include <vector>

#include "platform/hardware.h"

// EDX then EAX, each as eight uppercase hexadecimal digits with leading zeros: always 16
// characters. EBX (which holds the number of the core that ran the instruction) and ECX are
// not part of it.
std::string FormatProcessorId(const ProcessorRegisters& registers);

// A hyphen and two uppercase hexadecimal digits for each of the first
// min(m_addressLength, MaxAdapterAddressLength) address bytes, without the first hyphen:
// "00-1A-2B-3C-4D-5E". Empty for an address of length 0.
std::string FormatAdapterAddress(const AdapterRecord& record);

// The address texts of all adapters that are not wireless, sorted ascending byte by byte (a
// prefix first; the hyphen before the digits, the digits before the letters). Empty and
// repeated texts stay: every adapter counts.
std::vector<std::string> ListAdapterTexts(const std::vector<AdapterRecord>& records);
