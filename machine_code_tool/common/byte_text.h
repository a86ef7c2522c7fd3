// Bytes from outside (a form file, an argument, a mail, a relay's reply, a code typed in) on
// their way into text, to a terminal or into a header line. UTF-8 is read here and nowhere else:
// strictly as RFC 3629 defines it, so that what one reader takes every other takes the same way.
#pragma once

#include <cstddef>
#include <string>

// True when `text` holds a byte below 0x20 or the byte 0x7F. In a header such a byte could end
// the line and start a header of its own, so a reply address holding one is refused.
bool HoldsControlByte(const std::string& text);

// A control character: C0 (tab and line feed included), DEL or C1. No field of the window holds
// one, a line break in a value would add lines to a request, and on a terminal any of them may be
// a command.
bool IsControlCharacter(char32_t code);

// Why the bytes at an offset are no UTF-8 character.
enum class Utf8Fault {
    None,
    NoLead,     // a byte that begins no sequence: a continuation byte, or F8 to FF
    CutShort,   // fewer continuation bytes than the first byte announces
    Overlong,   // a code point in more bytes than it needs (E0 80 AF for "/")
    Surrogate,  // U+D800 to U+DFFF, which UTF-16 uses in pairs and UTF-8 never encodes
    PastLast,   // past U+10FFFF, the last code point
};

// The sequence at one offset of some bytes.
struct Utf8Sequence {
    // Bytes it spans: 1 to 4. For an ill-formed one, its first byte and the continuation bytes
    // that follow it, at most as many as that byte announces.
    std::size_t m_length = 0;
    // What it encodes, or would encode (an overlong form's, a surrogate, past U+10FFFF).
    char32_t m_codePoint = 0;
    Utf8Fault m_fault = Utf8Fault::None;
};

// The sequence at `at` (< bytes.size()).
Utf8Sequence Utf8SequenceAt(const std::string& bytes, std::size_t at);

// The offset of the first sequence of `bytes` that is not UTF-8; std::string::npos when all are.
std::size_t FindInvalidUtf8(const std::string& bytes);

inline bool IsUtf8(const std::string& bytes)
{
    return FindInvalidUtf8(bytes) == std::string::npos;
}

// Why `bytes` are not UTF-8 at `offset` (as FindInvalidUtf8 gives it), in English for a message:
// "not UTF-8 at byte offset 102: ED A0 80 encodes a UTF-16 surrogate (U+D800)".
std::string DescribeInvalidUtf8(const std::string& bytes, std::size_t offset);

// The line (1 for the first) that holds the byte at `offset`: line feeds end lines.
int LineOfOffset(const std::string& bytes, std::size_t offset);

// True when the UTF-8 text `utf8` holds a control character (IsControlCharacter).
bool HoldsControlCharacter(const std::string& utf8);

// `bytes` as UTF-8 text: as they are when they are UTF-8, else with each sequence that is not as
// U+FFFD.
std::string ValidUtf8(const std::string& bytes);

// `bytes` for a terminal: UTF-8 text as it is, except that control characters (C0, DEL, C1),
// backslashes and bytes that are not UTF-8 become \xNN (a backslash \\).
std::string Printable(const std::string& bytes);
