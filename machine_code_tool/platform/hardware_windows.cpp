#include "platform/hardware.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <intrin.h>

namespace {

// The provider signature 'RSMB' of GetSystemFirmwareTable, the raw SMBIOS table.
constexpr DWORD RawSmbiosProvider = 0x52534D42;
constexpr std::size_t FirmwareTableHeaderSize = 8;

// The first GetAdaptersInfo call offers room for exactly one record; the list of a typical
// machine needs the second call.
constexpr ULONG FirstAdapterBufferSize = 704;
static_assert(sizeof(IP_ADAPTER_INFO) == FirstAdapterBufferSize,
              "the first buffer holds exactly one IP_ADAPTER_INFO record");

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using AdapterBuffer = std::unique_ptr<IP_ADAPTER_INFO, FreeDeleter>;

AdapterBuffer AllocateAdapterBuffer(ULONG size)
{
    // malloc's alignment suits the pointers inside the records.
    return AdapterBuffer(static_cast<IP_ADAPTER_INFO*>(std::malloc(size == 0 ? 1 : size)));
}

}  // namespace

ProcessorRegisters ReadProcessorRegisters()
{
    int registers[4] = {0, 0, 0, 0};
    __cpuidex(registers, 1, 0);
    ProcessorRegisters out;
    out.m_eax = static_cast<std::uint32_t>(registers[0]);
    out.m_ebx = static_cast<std::uint32_t>(registers[1]);
    out.m_ecx = static_cast<std::uint32_t>(registers[2]);
    out.m_edx = static_cast<std::uint32_t>(registers[3]);
    return out;
}

std::string ReadFirmwareTable()
{
    const UINT size = GetSystemFirmwareTable(RawSmbiosProvider, 0, nullptr, 0);
    if (size == 0)
        return std::string();
    try {
        std::string table(size, '\0');
        const UINT read = GetSystemFirmwareTable(RawSmbiosProvider, 0, &table[0], size);
        // More than the buffer means the table grew in between and nothing was written.
        if (read < FirmwareTableHeaderSize || read > size)
            return std::string();
        table.resize(read);
        return table;
    } catch (const std::bad_alloc&) {
        return std::string();
    }
}

std::vector<AdapterRecord> ReadAdapterRecords()
{
    std::vector<AdapterRecord> records;
    ULONG size = FirstAdapterBufferSize;
    AdapterBuffer buffer = AllocateAdapterBuffer(size);
    if (!buffer)
        return records;
    DWORD result = GetAdaptersInfo(buffer.get(), &size);
    if (result != ERROR_SUCCESS) {
        // `size` now holds the size the list needs (or is unchanged if the call wrote none).
        buffer.reset();
        buffer = AllocateAdapterBuffer(size);
        if (!buffer)
            return records;
        result = GetAdaptersInfo(buffer.get(), &size);
    }
    if (result != ERROR_SUCCESS)
        return records;
    try {
        for (const IP_ADAPTER_INFO* adapter = buffer.get(); adapter != nullptr; adapter = adapter->Next) {
            AdapterRecord record;
            record.m_type = adapter->Type;
            record.m_addressLength = adapter->AddressLength;
            const std::size_t kept = std::min<std::size_t>(adapter->AddressLength, MaxAdapterAddressLength);
            std::copy(adapter->Address, adapter->Address + kept, record.m_address.begin());
            records.push_back(record);
        }
    } catch (const std::bad_alloc&) {
        records.clear();
    }
    return records;
}

std::u16string ConvertOemToUtf16(const std::string& bytes)
{
    // MultiByteToWideChar refuses an empty input; the answer is known anyway.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return std::u16string();
    wchar_t buffer[OemConversionCapacity];
    // The length of the result comes from the return value, not from a terminator: a text that
    // fills the whole buffer is still complete. One that does not fit makes the call fail.
    const int units = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), buffer,
                                          static_cast<int>(OemConversionCapacity));
    if (units <= 0)
        return std::u16string();
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(units));
}
