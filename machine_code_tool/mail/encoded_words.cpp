#include "mail/encoded_words.h"

#include <cstddef>

namespace {

// RFC 2047, section 2.
constexpr std::size_t kMaxWordLength = 75;
// Four bytes is the longest UTF-8 character.
constexpr std::size_t kMaxGroupBytes = 4;

bool IsAscii(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) > 0x7F)
            return false;
    return true;
}

bool IsContinuationByte(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Q-encodes one byte. Besides what RFC 2047 section 4.2 demands, the specials of a phrase are
// encoded too, as the mail library does, so a word is safe wherever a header may carry it.
void AppendQ(unsigned char c, std::string& out)
{
    static const char kHex[] = "0123456789ABCDEF";
    switch (c) {
    case ' ': out += '_'; return;
    case '=':
    case '?':
    case '_':
    case '(':
    case ')':
    case '[':
    case ']':
    case '<':
    case '>':
    case ',':
    case ';':
    case ':':
    case '.':
    case '@': break;
    default:
        if (c > 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            return;
        }
    }
    out += '=';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

}  // namespace

std::string EncodeWords(const std::string& text, const std::string& charset)
{
    if (IsAscii(text))
        return text;

    const std::string open = "=?" + charset + "?q?";
    const std::string close = "?=";
    const std::size_t room = kMaxWordLength - open.size() - close.size();

    std::string out;
    std::string word;
    std::size_t i = 0;
    while (i < text.size()) {
        // One character: a byte and the continuation bytes that follow it.
        std::size_t end = i + 1;
        while (end < text.size() && end - i < kMaxGroupBytes &&
               IsContinuationByte(static_cast<unsigned char>(text[end])))
            ++end;
        std::string encoded;
        for (std::size_t k = i; k < end; ++k)
            AppendQ(static_cast<unsigned char>(text[k]), encoded);
        if (!word.empty() && word.size() + encoded.size() > room) {
            out.append(open).append(word).append(close).append("\r\n ");
            word.clear();
        }
        word += encoded;
        i = end;
    }
    out += open + word + close;
    return out;
}
