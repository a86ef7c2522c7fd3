#include "machine_id/smbios.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t HeaderSize = 8;
constexpr std::size_t StructureHeaderSize = 4;
constexpr unsigned char SystemInformationType = 1;
constexpr std::size_t SerialNumberOffset = 7;

// The string with the 1-based number `index` of the set that starts at `first` and whose closing
// double zero starts at `close` (both zeros inside the data). Every string of the set ends with a
// zero at or before `close`, so no search below passes it.
std::string StringOfSet(const unsigned char* data, std::size_t first, std::size_t close, unsigned index)
{
    if (index == 0 || close == first)
        return std::string();
    std::size_t at = first;
    for (unsigned skipped = 1; skipped < index; ++skipped) {
        while (data[at] != 0)
            ++at;
        ++at;
        if (at > close)
            return std::string();
    }
    std::size_t end = at;
    while (data[end] != 0)
        ++end;
    return std::string(reinterpret_cast<const char*>(data + at), end - at);
}

}  // namespace

std::string FindSystemSerial(const unsigned char* table, std::size_t size)
{
    if (table == nullptr || size < HeaderSize)
        return std::string();
    const std::uint32_t declared = static_cast<std::uint32_t>(table[4]) |
                                   (static_cast<std::uint32_t>(table[5]) << 8) |
                                   (static_cast<std::uint32_t>(table[6]) << 16) |
                                   (static_cast<std::uint32_t>(table[7]) << 24);
    const unsigned char* data = table + HeaderSize;
    const std::size_t end = std::min<std::size_t>(declared, size - HeaderSize);

    std::size_t at = 0;
    while (at < end) {
        if (end - at < StructureHeaderSize)
            break;
        const unsigned char type = data[at];
        const std::size_t length = data[at + 1];
        if (length < StructureHeaderSize || length > end - at)
            break;
        const std::size_t strings = at + length;
        std::size_t close = strings;
        while (close + 1 < end && !(data[close] == 0 && data[close + 1] == 0))
            ++close;
        if (close + 1 >= end)
            break;
        std::string text;
        if (type == SystemInformationType && length > SerialNumberOffset)
            text = StringOfSet(data, strings, close, data[at + SerialNumberOffset]);
        at = close + 2;
        // Only an empty text lets the walk go on, so any break above leaves no serial behind.
        if (!text.empty())
            return text;
    }
    return std::string();
}
