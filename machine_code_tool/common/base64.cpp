/*
 * Turns bytes into Base64 text and back. Encoding feeds the header's sink-based encoder into a
 * string. Decoding checks each four-character group strictly before it unpacks the group's 24 bits
 * into up to three bytes. Base64Value is the decoder's only check on each character.
 */
#include "common/base64.h"

const char Base64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const unsigned char* bytes, std::size_t count)
{
    std::string out;
    // Base64Length gives the exact final size (5 bytes give 8 characters), so the appends never
    // reallocate.
    out.reserve(Base64Length(count));
    EncodeBase64(bytes, count, [&out](const char* characters, std::size_t size) { out.append(characters, size); });
    return out;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool Base64Decode(const std::string& text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        // Only the last group may hold padding; an "=" in an earlier group goes to Base64Value and
        // fails there.
        const bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // k >= 2 limits "=" to the third and fourth places, so "A===" fails.
            if (c == '=' && last && k >= 2) {
                values[k] = 0;
                ++padding;
                continue;
            }
            // A character after padding, or padding out of place.
            if (padding > 0)
                return false;
            values[k] = Base64Value(c);
            if (values[k] < 0)
                return false;
        }
        const unsigned long group =
            (static_cast<unsigned long>(values[0]) << 18) | (static_cast<unsigned long>(values[1]) << 12) |
            (static_cast<unsigned long>(values[2]) << 6) | static_cast<unsigned long>(values[3]);
        // The bits that padding leaves over must be zero, so that every byte string has one text.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0))
            return false;
        // For example "QQ==" gives the group 0x410000, whose low 16 bits are zero, and so the one
        // byte 0x41.
        bytes.push_back(static_cast<char>((group >> 16) & 0xFF));
        if (padding < 2)
            bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (padding < 1)
            bytes.push_back(static_cast<char>(group & 0xFF));
    }
    return true;
}
