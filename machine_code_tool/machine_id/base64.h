#pragma once

#include <cstddef>
#include <string>

// The standard Base64 alphabet (RFC 4648), without the padding character.
extern const char Base64Alphabet[65];

// The standard Base64 text of `count` bytes: "=" padding, no line breaks. Each group of three
// bytes gives four characters; a final group of one byte gives two characters and "==", of two
// bytes three characters and "=". Zero bytes give the empty text.
std::string Base64Encode(const unsigned char* bytes, std::size_t count);

// The bytes of a standard Base64 text (RFC 4648 alphabet, "=" padding, no line breaks or other
// characters), into `bytes`. False, with `bytes` unspecified, for a text that is not exactly
// that: a length that is not a multiple of 4, a character outside the alphabet, padding anywhere
// but in the last two places, or padding bits that are not zero.
bool Base64Decode(const std::string& text, std::string& bytes);
