// The three hardware identifiers of the machine code, read from this computer. None of them
// fails: a source that yields nothing gives an empty result.
#pragma once

#include <string>
#include <vector>

// The processor field: 16 uppercase hexadecimal digits, EDX then EAX of CPUID leaf 1.
std::string GetProcessorId();

// The system serial number from the SMBIOS table as UTF-8: its bytes read in the OEM code page,
// converted to UTF-16 and then to UTF-8, which stops at the first malformed unit. Empty when there
// is no table, no System Information structure with a serial, or the serial cannot be converted.
std::string GetFirmwareSerial();

// The serial field of a raw SMBIOS table as ReadFirmwareTable hands it over: what
// GetFirmwareSerial returns for that table.
std::string SerialFromFirmwareTable(const std::string& table);

// The sorted address texts of the network adapters that are not wireless ("00-1A-2B-3C-4D-5E").
// Empty when there are none.
std::vector<std::string> GetAdapterAddresses();
