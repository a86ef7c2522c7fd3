// Raw hardware material for the machine code: processor identification registers, the raw SMBIOS
// table and the network adapter records. One implementation file per OS (hardware_windows.cpp,
// hardware_linux.cpp); the build picks it. No wx: this layer also builds with MinGW.
//
// Nothing here interprets the material; machine_id/ does that with pure functions, so that what
// decides the machine code can be tested on any table, register dump or adapter list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The registers that CPUID leaf 1, sub-leaf 0 leaves behind.
struct ProcessorRegisters {
    std::uint32_t m_eax = 0;
    std::uint32_t m_ebx = 0;
    std::uint32_t m_ecx = 0;
    std::uint32_t m_edx = 0;
};

// Executes CPUID with leaf 1 and sub-leaf 0. The instruction always answers on x86-64, where
// every processor offers leaf 1; the Linux side returns all four registers 0 should one not.
ProcessorRegisters ReadProcessorRegisters();

// The raw SMBIOS table as the firmware hands it over: an 8-byte header (calling method, SMBIOS
// major and minor version, DMI revision, then the length of the table data as 4 bytes
// little-endian) followed by the table data. Empty when the system gives no table, when it cannot
// be read (on Linux, for instance, without root) or when what was read is shorter than the
// header. The length field is passed on as the system states it: it is not checked here.
std::string ReadFirmwareTable();

// Where the firmware table is, when it is there but this user may not read it (Linux without
// root: "/sys/firmware/dmi/tables/DMI", readable by root only); empty otherwise, and always on
// Windows, where every user may read it. Then ReadFirmwareTable is empty, and the code lacks the
// serial number that root's code of the same computer has.
std::string FirmwareTableDeniedPath();

// Interface types as the IP Helper library numbers them.
constexpr unsigned EthernetAdapterType = 6;
constexpr unsigned WirelessAdapterType = 71;

// At most this many address bytes are kept per adapter.
constexpr std::size_t MaxAdapterAddressLength = 8;

// One network adapter: its interface type and its hardware address. m_addressLength is the
// length the system reports, which may exceed MaxAdapterAddressLength; only the first
// min(m_addressLength, MaxAdapterAddressLength) bytes of m_address are meaningful.
struct AdapterRecord {
    unsigned m_type = 0;
    unsigned m_addressLength = 0;
    std::array<unsigned char, MaxAdapterAddressLength> m_address{};
};

// The network adapters in the order the system lists them. Empty when the system lists none or
// the list cannot be read.
std::vector<AdapterRecord> ReadAdapterRecords();

// One network interface as the system reports it, for telling people what the machine code is
// made of. m_name is UTF-8: the adapter's description on Windows, the interface name on Linux.
// m_backedByDevice is false for a Linux interface without a device behind it (loopback, bridges,
// veth, tun/tap, ...), which ReadAdapterRecords leaves out; on Windows every adapter is.
struct AdapterInterface {
    std::string m_name;
    AdapterRecord m_record;
    bool m_backedByDevice = true;
};

// Every interface the system reports, those that ReadAdapterRecords leaves out included, in the
// same order: ReadAdapterRecords() lists the records of those backed by a device. Empty when the
// list cannot be read.
std::vector<AdapterInterface> ReadAdapterInterfaces();

// What shows from inside that this system runs in a container: the markers found, each as the
// path that holds it ("/.dockerenv", "/proc/self/cgroup: docker", ...). Empty when there are none,
// and always on Windows, where there is no such marker to read.
std::vector<std::string> ReadContainerMarkers();

// The conversion works in a buffer of this many UTF-16 units.
constexpr std::size_t OemConversionCapacity = 2048;

// Reads bytes in the system's OEM code page and returns them as UTF-16. Empty when the bytes are
// empty, cannot be converted, or convert to more than OemConversionCapacity units. On Windows
// this is the OEM code page of the system locale; the Linux side reads the bytes as ISO-8859-1,
// one unit per byte, so that the result never depends on the locale.
std::u16string ConvertOemToUtf16(const std::string& bytes);
