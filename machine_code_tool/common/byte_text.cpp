#include "common/byte_text.h"

#include <cstdio>
#include <iterator>

#include <utf8.h>

bool HoldsControlByte(const std::string& text)
{
    for (char c : text) {
        const unsigned char code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F)
            return true;
    }
    return false;
}

std::string Printable(const std::string& bytes)
{
    std::string out;
    auto escape = [&out](unsigned char value) {
        char text[5];
        std::snprintf(text, sizeof text, "\\x%02X", value);
        out += text;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            escape(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A UTF-8 sequence: its length from the lead byte, continuation bytes after it, no
        // overlong form, no surrogate, nothing past U+10FFFF, and no C1 control.
        const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                                   : c >= 0xE0 && c <= 0xEF ? 3
                                   : c >= 0xF0 && c <= 0xF4 ? 4
                                                            : 0;
        bool valid = length != 0 && i + length <= bytes.size();
        char32_t codePoint = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if (valid)
            valid = !(length == 3 && codePoint < 0x800) &&
                    !(length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) &&
                    !(codePoint >= 0xD800 && codePoint <= 0xDFFF) && !(codePoint >= 0x80 && codePoint <= 0x9F);
        if (!valid) {
            escape(c);
            ++i;
            continue;
        }
        out.append(bytes, i, length);
        i += length;
    }
    return out;
}

std::string ValidUtf8(const std::string& bytes)
{
    if (utf8::is_valid(bytes.begin(), bytes.end()))
        return bytes;
    std::string out;
    utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(out));
    return out;
}
