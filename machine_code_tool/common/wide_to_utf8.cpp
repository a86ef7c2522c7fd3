/*
 * Converts UTF-16 to UTF-8 in two ways. WideToUtf8 uses the utf8 library and keeps whatever it
 * converted before a malformed unit. WideToUtf8Replacing decodes surrogate pairs itself and writes
 * U+FFFD for each unpaired surrogate. FindLoneSurrogate gives the index of the first unpaired
 * surrogate.
 */
#include "common/wide_to_utf8.h"

#include <iterator>

#include <utf8.h>

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsLeadSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsTrailSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::string WideToUtf8(const std::u16string& text)
{
    std::string out;
    // Each unit yields at least one byte, so this is a lower bound on the size.
    out.reserve(text.size());
    try {
        // utf16to8 appends each code point as soon as it is decoded, so on a malformed unit
        // `out` already holds the conversion of everything before it.
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
    } catch (const utf8::exception&) {
    }
    return out;
}

std::size_t FindLoneSurrogate(const std::u16string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A valid pair skips its trail unit, so that unit is not then taken for a lone one.
        if (IsLeadSurrogate(text[i]) && i + 1 < text.size() && IsTrailSurrogate(text[i + 1]))
            ++i;
        else if (IsLeadSurrogate(text[i]) || IsTrailSurrogate(text[i]))
            return i;
    }
    return std::u16string::npos;
}

std::string WideToUtf8Replacing(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        char32_t codePoint = unit;
        if (IsLeadSurrogate(unit) && i + 1 < text.size() && IsTrailSurrogate(text[i + 1])) {
            // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsLeadSurrogate(unit) || IsTrailSurrogate(unit)) {
            codePoint = kReplacementCharacter;
        }
        utf8::append(static_cast<utf8::uint32_t>(codePoint), std::back_inserter(out));
    }
    return out;
}
