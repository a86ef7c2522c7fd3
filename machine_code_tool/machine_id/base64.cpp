/*
 * Turns bytes into standard Base64 text. Each full three-byte group is packed into 24 bits and cut
 * into four 6-bit alphabet indexes. A leftover one or two bytes is filled with zero bits and
 * padded with "=".
 */
#include "machine_id/base64.h"

const char Base64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const unsigned char* bytes, std::size_t count)
{
    std::string out;
    // Exact output size, since every started group of three gives four characters: 4 bytes give (4
    // + 2) / 3 * 4 = 8.
    out.reserve((count + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const unsigned long group = (static_cast<unsigned long>(bytes[i]) << 16) |
                                    (static_cast<unsigned long>(bytes[i + 1]) << 8) | bytes[i + 2];
        out.push_back(Base64Alphabet[(group >> 18) & 0x3F]);
        out.push_back(Base64Alphabet[(group >> 12) & 0x3F]);
        out.push_back(Base64Alphabet[(group >> 6) & 0x3F]);
        out.push_back(Base64Alphabet[group & 0x3F]);
    }
    const std::size_t rest = count - i;
    if (rest == 1) {
        // A lone byte gives the first index and the top two bits of the second. For example, 0x4D
        // gives indexes 19 and 16, so "TQ==".
        const unsigned long group = static_cast<unsigned long>(bytes[i]) << 16;
        out.push_back(Base64Alphabet[(group >> 18) & 0x3F]);
        out.push_back(Base64Alphabet[(group >> 12) & 0x3F]);
        out.append("==");
    } else if (rest == 2) {
        const unsigned long group =
            (static_cast<unsigned long>(bytes[i]) << 16) | (static_cast<unsigned long>(bytes[i + 1]) << 8);
        out.push_back(Base64Alphabet[(group >> 18) & 0x3F]);
        out.push_back(Base64Alphabet[(group >> 12) & 0x3F]);
        out.push_back(Base64Alphabet[(group >> 6) & 0x3F]);
        out.push_back('=');
    }
    return out;
}
