#include "platform/hardware.h"

#include <cerrno>

#include <unistd.h>

#include <cpuid.h>

#include "platform/sysfs_hardware.h"

ProcessorRegisters ReadProcessorRegisters()
{
    ProcessorRegisters out;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid_count checks the highest leaf first and leaves the registers alone if leaf 1
    // is not offered.
    if (__get_cpuid_count(1, 0, &eax, &ebx, &ecx, &edx) != 0) {
        out.m_eax = eax;
        out.m_ebx = ebx;
        out.m_ecx = ecx;
        out.m_edx = edx;
    }
    return out;
}

std::string ReadFirmwareTable()
{
    return ReadFirmwareTableFrom("/sys/firmware/dmi/tables/smbios_entry_point", "/sys/firmware/dmi/tables/DMI");
}

std::vector<AdapterRecord> ReadAdapterRecords()
{
    return ReadAdapterRecordsFrom("/sys/class/net");
}

std::vector<AdapterInterface> ReadAdapterInterfaces()
{
    return ReadAdapterInterfacesFrom("/sys/class/net");
}

std::vector<std::string> ReadContainerMarkers()
{
    return ReadContainerMarkersFrom("/");
}

std::u16string ConvertOemToUtf16(const std::string& bytes)
{
    // The same bound as the Windows conversion buffer, so that both sides agree on what fits.
    if (bytes.size() > OemConversionCapacity)
        return std::u16string();
    std::u16string out;
    out.reserve(bytes.size());
    for (char byte : bytes)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
    return out;
}

std::string FirmwareTableDeniedPath()
{
    const char* table = "/sys/firmware/dmi/tables/DMI";
    if (access(table, F_OK) == 0 && access(table, R_OK) != 0 && errno == EACCES)
        return table;
    return {};
}
