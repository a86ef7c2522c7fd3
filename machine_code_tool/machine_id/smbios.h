#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The system serial number in a raw SMBIOS table as ReadFirmwareTable hands it over (an 8-byte
// header whose last four bytes are the length of the table data, little-endian, then the data):
// the bytes of the Serial Number string of the first System Information structure (type 1) whose
// serial is not empty, without the terminator. Empty when there is none.
//
// The walk goes from structure to structure by the string-set terminators and does not stop at
// the end-of-table structure (type 127); it ends when the next structure would start at or past
// the end of the data. It never reads outside the bytes given, whatever they hold:
//   - a declared data length larger than what follows the header is cut to it;
//   - a structure whose length is below 4 or whose formatted area reaches past the data ends the
//     walk with no serial;
//   - a structure whose string set is not closed by a double zero inside the data is the last one
//     handled: the walk ends with its serial, which is there when that string itself ends with
//     its zero inside the data (and empty when it is cut short);
//   - a System Information structure shorter than 8 bytes has no serial field;
//   - serial index 0, an empty string set, or an index past the strings of the set gives no
//     serial for that structure.
std::string FindSystemSerial(const unsigned char* table, std::size_t size);

// A System Information structure (type 1) as the walk above meets it: its handle, the texts of
// its Manufacturer and Product Name strings, and its Serial Number string's index and bytes
// (empty under the same rules as above). Strings are taken as the firmware wrote them.
struct SystemInformationEntry {
    std::uint16_t m_handle = 0;
    std::string m_manufacturer;
    std::string m_productName;
    unsigned m_serialIndex = 0;
    std::string m_serial;
};

// The System Information structures that the walk of FindSystemSerial handles, in table order,
// up to the one whose serial it returns. Empty when the walk meets none.
std::vector<SystemInformationEntry> ListSystemInformation(const unsigned char* table, std::size_t size);
