#include "common/wide_to_utf8.h"

#include <iterator>

#include <utf8.h>

std::string WideToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    try {
        // utf16to8 appends each code point as soon as it is decoded, so on a malformed unit
        // `out` already holds the conversion of everything before it.
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
    } catch (const utf8::exception&) {
    }
    return out;
}
