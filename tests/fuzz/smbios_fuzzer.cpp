// Any bytes as a raw SMBIOS table (8-byte header, then data). libFuzzer hands over a buffer of
// exactly `size` bytes, so AddressSanitizer catches a read even one byte past the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine_id/smbios.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string serial = FindSystemSerial(data, size);
    // A serial is one string of the table: without its terminator, and taken from the data.
    if (serial.find('\0') != std::string::npos)
        std::abort();
    if (!serial.empty() &&
        (size < 8 || std::string(reinterpret_cast<const char*>(data) + 8, size - 8).find(serial) == std::string::npos))
        std::abort();
    return 0;
}
