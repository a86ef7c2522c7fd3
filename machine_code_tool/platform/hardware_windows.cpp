#include "platform/hardware.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

namespace {

// The adapter list of GetAdaptersInfo, or none when it cannot be read.
AdapterBuffer ReadAdapterList()
{
    ULONG size = FirstAdapterBufferSize;
    AdapterBuffer buffer = AllocateAdapterBuffer(size);
    if (!buffer)
        return buffer;
    DWORD result = GetAdaptersInfo(buffer.get(), &size);
    if (result != ERROR_SUCCESS) {
        // `size` now holds the size the list needs (or is unchanged if the call wrote none).
        buffer.reset();
        buffer = AllocateAdapterBuffer(size);
        if (!buffer)
            return buffer;
        result = GetAdaptersInfo(buffer.get(), &size);
    }
    if (result != ERROR_SUCCESS)
        buffer.reset();
    return buffer;
}

AdapterRecord RecordOf(const IP_ADAPTER_INFO& adapter)
{
    AdapterRecord record;
    record.m_type = adapter.Type;
    record.m_addressLength = adapter.AddressLength;
    const std::size_t kept = std::min<std::size_t>(adapter.AddressLength, MaxAdapterAddressLength);
    std::copy(adapter.Address, adapter.Address + kept, record.m_address.begin());
    return record;
}

// The adapter's description, a text of the ANSI code page in a fixed array, as UTF-8; empty when
// it cannot be converted. The array's end bounds the text, terminated or not.
std::string DescriptionOf(const IP_ADAPTER_INFO& adapter)
{
    const std::size_t length = strnlen(adapter.Description, sizeof adapter.Description);
    if (length == 0)
        return std::string();
    wchar_t wide[sizeof adapter.Description];
    const int units = MultiByteToWideChar(CP_ACP, 0, adapter.Description, static_cast<int>(length), wide,
                                          static_cast<int>(std::size(wide)));
    if (units <= 0)
        return std::string();
    char utf8[sizeof wide * 2];
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8, static_cast<int>(sizeof utf8), nullptr, nullptr);
    return bytes > 0 ? std::string(utf8, static_cast<std::size_t>(bytes)) : std::string();
}

}  // namespace

std::vector<AdapterRecord> ReadAdapterRecords()
{
    std::vector<AdapterRecord> records;
    const AdapterBuffer buffer = ReadAdapterList();
    try {
        for (const IP_ADAPTER_INFO* adapter = buffer.get(); adapter != nullptr; adapter = adapter->Next)
            records.push_back(RecordOf(*adapter));
    } catch (const std::bad_alloc&) {
        records.clear();
    }
    return records;
}

std::vector<AdapterInterface> ReadAdapterInterfaces()
{
    std::vector<AdapterInterface> interfaces;
    const AdapterBuffer buffer = ReadAdapterList();
    try {
        for (const IP_ADAPTER_INFO* adapter = buffer.get(); adapter != nullptr; adapter = adapter->Next)
            interfaces.push_back({DescriptionOf(*adapter), RecordOf(*adapter), true});
    } catch (const std::bad_alloc&) {
        interfaces.clear();
    }
    return interfaces;
}

std::vector<std::string> ReadContainerMarkers()
{
    return std::vector<std::string>();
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

std::string FirmwareTableDeniedPath()
{
    return {};
}
