/*
 * Formats the raw processor registers and adapter records into the texts of the machine code's
 * fields. The adapter list is filtered by type and sorted here, so its order never depends on the
 * order the system reports.
 */
#include "machine_id/identifier_text.h"

#include <algorithm>
#include <cstdio>

std::string FormatProcessorId(const ProcessorRegisters& registers)
{
    // The buffer holds 16 digits plus the terminator that snprintf always writes. The casts keep
    // each argument matched to %08X.
    char text[17];
    std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(registers.m_edx),
                  static_cast<unsigned>(registers.m_eax));
    return std::string(text, 16);
}

std::string FormatAdapterAddress(const AdapterRecord& record)
{
    static const char digits[] = "0123456789ABCDEF";
    // The clamp keeps the loop inside m_address even when the record claims a longer address.
    const std::size_t length = std::min<std::size_t>(record.m_addressLength, MaxAdapterAddressLength);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        if (i != 0)
            text.push_back('-');
        // The high nibble comes first, so byte 0x1A gives '1' then 'A'.
        text.push_back(digits[record.m_address[i] >> 4]);
        text.push_back(digits[record.m_address[i] & 0x0F]);
    }
    return text;
}

std::vector<std::string> ListAdapterTexts(const std::vector<AdapterRecord>& records)
{
    std::vector<std::string> texts;
    for (const AdapterRecord& record : records) {
        // Only the type decides here; wireless adapters are dropped before sorting.
        if (record.m_type != WirelessAdapterType)
            texts.push_back(FormatAdapterAddress(record));
    }
    // std::string compares its characters as unsigned char, which is the byte order wanted.
    std::sort(texts.begin(), texts.end());
    return texts;
}
