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

namespace {

constexpr std::size_t ManufacturerOffset = 4;
constexpr std::size_t ProductNameOffset = 5;

// The walk of FindSystemSerial. Each System Information structure it handles is added to
// `handled` when that is given.
std::string WalkForSerial(const unsigned char* table, std::size_t size, std::vector<SystemInformationEntry>* handled)
{
    if (table == nullptr || size < HeaderSize)
        return std::string();
    const std::uint32_t declared = static_cast<std::uint32_t>(table[4]) | (static_cast<std::uint32_t>(table[5]) << 8) |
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
        // A closed set ends with the zero at `close`; an empty set (two zeros at once) has no
        // strings. An unclosed one runs to the end of the data.
        const bool noStrings = closed && close == strings;
        const std::size_t limit = closed ? close + 1 : end;
        std::string text;
        if (type == SystemInformationType && length > SerialNumberOffset && !noStrings)
            text = StringOfSet(data, strings, limit, data[at + SerialNumberOffset]);
        if (type == SystemInformationType && handled != nullptr) {
            SystemInformationEntry entry;
            entry.m_handle = static_cast<std::uint16_t>(data[at + 2] | (data[at + 3] << 8));
            if (length > ManufacturerOffset && !noStrings)
                entry.m_manufacturer = StringOfSet(data, strings, limit, data[at + ManufacturerOffset]);
            if (length > ProductNameOffset && !noStrings)
                entry.m_productName = StringOfSet(data, strings, limit, data[at + ProductNameOffset]);
            entry.m_serialIndex = length > SerialNumberOffset ? data[at + SerialNumberOffset] : 0;
            entry.m_serial = text;
            handled->push_back(entry);
        }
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

}  // namespace

std::string FindSystemSerial(const unsigned char* table, std::size_t size)
{
    return WalkForSerial(table, size, nullptr);
}

std::vector<SystemInformationEntry> ListSystemInformation(const unsigned char* table, std::size_t size)
{
    std::vector<SystemInformationEntry> handled;
    WalkForSerial(table, size, &handled);
    return handled;
}
