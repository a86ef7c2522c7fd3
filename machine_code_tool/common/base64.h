// Base64 (RFC 4648, the standard alphabet with "=" padding, no line breaks): the machine code's
// encoding, and that of the SMTP login's lines.
#pragma once

#include <cstddef>
#include <string>

// The standard Base64 alphabet (RFC 4648), without the padding character.
extern const char Base64Alphabet[65];

// The length of the Base64 text of `count` bytes: four characters per started group of three.
constexpr std::size_t Base64Length(std::size_t count)
{
    return (count + 2) / 3 * 4;
}

// Writes the standard Base64 text of `count` bytes through `sink(const char* characters,
// std::size_t size)`, four characters at a time and nothing else: "=" padding, no line breaks.
// Each group of three bytes gives four characters; a final group of one byte gives two
// characters and "==", of two bytes three characters and "=". Zero bytes give no call. The text
// goes straight to the sink, so a secret's Base64 lands where the caller keeps it (a wiped
// buffer) and nowhere else.
template <typename Sink>
void EncodeBase64(const unsigned char* bytes, std::size_t count, Sink&& sink)
{
    for (std::size_t i = 0; i < count; i += 3) {
        const std::size_t n = count - i < 3 ? count - i : 3;
        unsigned long group = static_cast<unsigned long>(bytes[i]) << 16;
        if (n > 1)
            group |= static_cast<unsigned long>(bytes[i + 1]) << 8;
        if (n > 2)
            group |= bytes[i + 2];
        const char quad[4] = {
            Base64Alphabet[(group >> 18) & 0x3F],
            Base64Alphabet[(group >> 12) & 0x3F],
            n > 1 ? Base64Alphabet[(group >> 6) & 0x3F] : '=',
            n > 2 ? Base64Alphabet[group & 0x3F] : '=',
        };
        sink(quad, sizeof quad);
    }
}

// The value (0 to 63) of a character of the standard Base64 alphabet; -1 for any other.
int Base64Value(char c);

// The same text as a string.
std::string Base64Encode(const unsigned char* bytes, std::size_t count);

// The bytes of a standard Base64 text (RFC 4648 alphabet, "=" padding, no line breaks or other
// characters), into `bytes`. False, with `bytes` unspecified, for a text that is not exactly
// that: a length that is not a multiple of 4, a character outside the alphabet, padding anywhere
// but in the last two places, or padding bits that are not zero.
bool Base64Decode(const std::string& text, std::string& bytes);
