#include "machine_id/smbios.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t HeaderSize = 8;
constexpr std::size_t StructureHeaderSize = 4;
constexpr unsigned char SystemInformationType = 1;
constexpr std::size_t SerialNumberOffset = 7;

// The string with the 1-based number `index` of the set that starts at `first`, where no byte at
// or past `limit` belongs to the set. A string counts only with its terminating zero before
// `limit`: one cut short by the end of the data, and every one after it, is not there.
std::string StringOfSet(const unsigned char* data, std::size_t first, std::size_t limit, unsigned index)
{
    if (index == 0)
        return std::string();
    std::size_t at = first;
    for (unsigned number = 1;; ++number) {
        const unsigned char* zero = std::find(data + at, data + limit, 0);
        if (zero == data + limit)
            return std::string();
        const std::size_t end = static_cast<std::size_t>(zero - data);
        if (number == index)
            return std::string(reinterpret_cast<const char*>(data + at), end - at);
        at = end + 1;
    }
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
        const bool closed = close + 1 < end;
        std::string text;
        // A closed set ends with the zero at `close`; an empty set (two zeros at once) has no
        // strings. An unclosed one runs to the end of the data.
        if (type == SystemInformationType && length > SerialNumberOffset && !(closed && close == strings))
            text = StringOfSet(data, strings, closed ? close + 1 : end, data[at + SerialNumberOffset]);
        // Without a closing double zero the next structure would start past the data: this one
        // was the last, and its text is the result, empty or not.
        if (!closed)
            return text;
        at = close + 2;
        if (!text.empty())
            return text;
    }
    // Only an empty text lets the walk go on, so the last structure handled had none.
    return std::string();
}
