/*
 * Reads a count field's UTF-16 text by hand: white space, one sign, then digits. The value builds
 * up as a 64-bit magnitude, so the signed 32-bit bounds can be checked before narrowing to long.
 */
#include "common/count.h"

#include <cstdint>

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

}  // namespace

long ParseCount(const std::u16string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const std::size_t firstDigit = i;
    // Accumulate as a magnitude; anything past 2^31 is out of range on either side.
    std::int64_t magnitude = 0;
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        magnitude = magnitude * 10 + (text[i] - u'0');
        // Leaving as soon as the magnitude passes 2^31 keeps long digit strings from overflowing
        // it.
        if (magnitude > kLimit)
            return 0;
        ++i;
    }
    if (i == firstDigit)
        return 0;
    // 2^31 fits only as a negative: "-2147483648" reads as it is, "2147483648" as 0.
    if (!negative && magnitude == kLimit)
        return 0;
    return static_cast<long>(negative ? -magnitude : magnitude);
}
