#include "machine_id/machine_code.h"

#include "machine_id/hardware_ids.h"
#include "machine_id/machine_string.h"

std::u16string GetMachineCode()
{
    // Separate statements: the sources are asked in this order, which an argument list would
    // leave to the compiler.
    const std::string processor = GetProcessorId();
    const std::string serial = GetFirmwareSerial();
    const std::vector<std::string> adapters = GetAdapterAddresses();
    return ComposeMachineCode(processor, serial, adapters);
}
