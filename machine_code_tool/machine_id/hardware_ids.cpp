/*
 * Reads each hardware identifier from the platform and turns the raw material into the field text
 * the machine code uses. The processor registers go to the formatter, the SMBIOS table goes
 * through the serial walk and code page conversion, and the adapter records go through filtering
 * and sorting.
 */
#include "machine_id/hardware_ids.h"

#include "common/wide_to_utf8.h"
#include "machine_id/identifier_text.h"
#include "machine_id/smbios.h"
#include "platform/hardware.h"

std::string GetProcessorId()
{
    return FormatProcessorId(ReadProcessorRegisters());
}

std::string GetFirmwareSerial()
{
    return SerialFromFirmwareTable(ReadFirmwareTable());
}

std::string SerialFromFirmwareTable(const std::string& table)
{
    const std::string serial = FindSystemSerial(reinterpret_cast<const unsigned char*>(table.data()), table.size());
    // An empty serial skips the code page conversion entirely.
    if (serial.empty())
        return std::string();
    return WideToUtf8(ConvertOemToUtf16(serial));
}

std::vector<std::string> GetAdapterAddresses()
{
    return ListAdapterTexts(ReadAdapterRecords());
}
