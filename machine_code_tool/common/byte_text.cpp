/*
 * Reads bytes as UTF-8 one sequence at a time. Utf8SequenceAt decodes a sequence leniently, then
 * names its fault. FindInvalidUtf8, DescribeInvalidUtf8, HoldsControlCharacter, Printable and
 * ValidUtf8 all step through the text with it, moving on by the length it reports.
 * HoldsControlByte and LineOfOffset look at raw bytes instead. Messages show bytes in hex through
 * Hex and code points as U+XXXX through CodePointName.
 */
#include "common/byte_text.h"

#include <cstdio>

namespace {

unsigned char ByteAt(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// Uppercase hex pairs separated by spaces, as "ED A0 80"; the caller keeps at + length within
// bytes.
std::string Hex(const std::string& bytes, std::size_t at, std::size_t length)
{
    std::string out;
    for (std::size_t i = at; i < at + length; ++i) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", ByteAt(bytes, i));
        out += (i == at ? "" : " ") + std::string(text);
    }
    return out;
}

// The length a sequence's first byte announces, read leniently (C0, C1 and F5 to F7 included),
// so that an overlong form or a code point past U+10FFFF is named as what it is; 0 for a byte
// that begins none.
std::size_t AnnouncedLength(unsigned char lead)
{
    return lead < 0x80                    ? 1
           : lead >= 0xC0 && lead <= 0xDF ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF7 ? 4
                                          : 0;
}

std::string CodePointName(char32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

}  // namespace

bool HoldsControlByte(const std::string& text)
{
    for (char c : text) {
        const unsigned char code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F)
            return true;
    }
    return false;
}

bool IsControlCharacter(char32_t code)
{
    // Works on decoded code points, so it also catches C1 (0x80 to 0x9F), which HoldsControlByte,
    // working on bytes, cannot tell apart.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

Utf8Sequence Utf8SequenceAt(const std::string& bytes, std::size_t at)
{
    const unsigned char lead = ByteAt(bytes, at);
    if (lead < 0x80)
        return {1, lead, Utf8Fault::None};
    const std::size_t length = AnnouncedLength(lead);
    if (length == 0)
        return {1, lead, Utf8Fault::NoLead};
    // The mask keeps the lead byte's payload bits: length 2 gives 0x7F >> 2 = 0x1F (five bits), 3
    // gives 0x0F, 4 gives 0x07.
    char32_t code = lead & (0x7Fu >> length);
    std::size_t k = 1;
    // Stops at the first byte that is not a continuation byte, or at the end of the bytes. A
    // cut-short sequence then spans only the bytes that really follow, and k is its length.
    for (; k < length && at + k < bytes.size() && (ByteAt(bytes, at + k) & 0xC0) == 0x80; ++k)
        code = (code << 6) | (ByteAt(bytes, at + k) & 0x3Fu);
    if (k < length)
        return {k, code, Utf8Fault::CutShort};
    // Indexed by length: the least code point that needs that many bytes. C0 AF decodes to 0x2F,
    // below 0x80, so it is Overlong. F5 leads to at least 0x140000, so it is PastLast.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong is tested first, so an overlong form of a surrogate is named Overlong.
    const Utf8Fault fault = code < kLeast[length]              ? Utf8Fault::Overlong
                            : code >= 0xD800 && code <= 0xDFFF ? Utf8Fault::Surrogate
                            : code > 0x10FFFF                  ? Utf8Fault::PastLast
                                                               : Utf8Fault::None;
    return {length, code, fault};
}

std::size_t FindInvalidUtf8(const std::string& bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Sequence sequence = Utf8SequenceAt(bytes, at);
        if (sequence.m_fault != Utf8Fault::None)
            return at;
        // Every sequence spans at least one byte, so the loop always moves on.
        at += sequence.m_length;
    }
    return std::string::npos;
}

std::string DescribeInvalidUtf8(const std::string& bytes, std::size_t offset)
{
    const Utf8Sequence s = Utf8SequenceAt(bytes, offset);
    // Shows exactly the span the fault covers; for CutShort the lead's announced length is added
    // separately.
    const std::string shown = Hex(bytes, offset, s.m_length);
    std::string why;
    switch (s.m_fault) {
    case Utf8Fault::None: why = "is UTF-8"; break;
    case Utf8Fault::NoLead: why = "begins no UTF-8 character"; break;
    case Utf8Fault::CutShort:
        why = "is cut short (" + Hex(bytes, offset, 1) + " begins a character of " +
              std::to_string(AnnouncedLength(ByteAt(bytes, offset))) + " bytes)";
        break;
    case Utf8Fault::Overlong: why = "is an overlong form of " + CodePointName(s.m_codePoint); break;
    case Utf8Fault::Surrogate: why = "encodes a UTF-16 surrogate (" + CodePointName(s.m_codePoint) + ")"; break;
    case Utf8Fault::PastLast: why = "encodes " + CodePointName(s.m_codePoint) + ", past U+10FFFF"; break;
    }
    return "not UTF-8 at byte offset " + std::to_string(offset) + ": " + shown + " " + why;
}

int LineOfOffset(const std::string& bytes, std::size_t offset)
{
    int line = 1;
    // The bound on bytes.size() makes an offset past the end count every line feed.
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i)
        line += bytes[i] == '\n' ? 1 : 0;
    return line;
}

bool HoldsControlCharacter(const std::string& utf8)
{
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Sequence sequence = Utf8SequenceAt(utf8, at);
        // Ill-formed sequences are stepped over here, not reported; FindInvalidUtf8 is the check
        // for them.
        if (sequence.m_fault == Utf8Fault::None && IsControlCharacter(sequence.m_codePoint))
            return true;
        at += sequence.m_length;
    }
    return false;
}

std::string Printable(const std::string& bytes)
{
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Sequence sequence = Utf8SequenceAt(bytes, at);
        // A backslash is doubled before anything else, so the \xNN escapes written below cannot be
        // mistaken for a backslash from the input.
        if (bytes[at] == '\\') {
            out += "\\\\";
        } else if (sequence.m_fault != Utf8Fault::None || IsControlCharacter(sequence.m_codePoint)) {
            // Byte by byte: what follows a bad first byte is looked at again on its own.
            out += "\\x" + Hex(bytes, at, 1);
            ++at;
            continue;
        } else {
            out.append(bytes, at, sequence.m_length);
        }
        at += sequence.m_length;
    }
    return out;
}

std::string ValidUtf8(const std::string& bytes)
{
    // Valid input is returned unchanged without being rebuilt.
    if (IsUtf8(bytes))
        return bytes;
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Sequence sequence = Utf8SequenceAt(bytes, at);
        if (sequence.m_fault == Utf8Fault::None)
            out.append(bytes, at, sequence.m_length);
        else
            out += "\xEF\xBF\xBD";
        at += sequence.m_length;
    }
    return out;
}
