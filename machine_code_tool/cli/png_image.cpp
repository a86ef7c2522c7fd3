/*
 * Writes a one-bit greyscale PNG by hand. The cell grid is scaled into rows of packed bits, each
 * row preceded by a filter byte. The rows are wrapped in a zlib stream of stored deflate blocks
 * that ends with their Adler-32 checksum. That stream goes into an IHDR, IDAT and IEND chunk
 * sequence, where each chunk ends with a CRC-32 of its type and data.
 */
#include "cli/png_image.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

std::uint32_t Crc32(const std::string& bytes, std::size_t from)
{
    // The table is built once, on the first call, from the reflected CRC-32 polynomial that PNG
    // uses. Each entry is a byte's remainder after eight shift steps.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    // Starts at `from`, so the chunk's length field is left out of the checksum, as PNG requires.
    for (std::size_t i = from; i < bytes.size(); ++i)
        crc = table[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const std::string& bytes)
{
    std::uint32_t a = 1, b = 0;
    for (const char c : bytes) {
        // 65521 is the Adler-32 modulus. Reducing at every step keeps a and b below 65536, so `b
        // << 16` loses no bits.
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void PutBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data)
{
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // `start` marks the type field, where the CRC begins.
    const std::size_t start = out.size();
    out += type;
    out += data;
    PutBigEndian(out, Crc32(out, start));
}

// A zlib stream of stored blocks (RFC 1950, RFC 1951 §3.2.4).
std::string Stored(const std::string& raw)
{
    std::string out = "\x78\x01";
    std::size_t at = 0;
    do {
        // A stored block holds at most 65535 bytes, the largest value of its 16-bit length field.
        // Because this is a do-while loop, empty input still gets one final, empty block.
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>((length >> 8) & 0xFF);
        // NLEN is the one's complement of LEN, least significant byte first: a length of 5 gives
        // the bytes FA FF.
        out += static_cast<char>(~length & 0xFF);
        out += static_cast<char>((~length >> 8) & 0xFF);
        out.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    PutBigEndian(out, Adler32(raw));
    return out;
}

}  // namespace

std::string EncodeBlackAndWhitePng(const std::vector<bool>& dark, int size, int scale, int border)
{
    const int cells = size + 2 * border;
    const std::uint32_t pixels = static_cast<std::uint32_t>(cells * scale);
    // Eight pixels per byte, rounded up. For example, size 21 with border 4 and scale 8 gives 29
    // cells, 232 pixels a side and 29 bytes a row.
    const std::size_t rowBytes = (pixels + 7) / 8;
    std::string raw;
    raw.reserve((rowBytes + 1) * pixels);
    for (std::uint32_t py = 0; py < pixels; ++py) {
        raw += '\0';  // filter type: none
        // Integer division maps a pixel to its cell, and subtracting the border makes border cells
        // negative or at least `size`. The bounds test treats those cells as white and never
        // indexes `dark` with them.
        const int y = static_cast<int>(py) / scale - border;
        std::string row(rowBytes, '\0');
        for (std::uint32_t px = 0; px < pixels; ++px) {
            const int x = static_cast<int>(px) / scale - border;
            const bool isDark =
                x >= 0 && y >= 0 && x < size && y < size &&
                dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)];
            // Grey level 1 is white, 0 black.
            if (!isDark)
                row[px / 8] = static_cast<char>(row[px / 8] | (0x80 >> (px % 8)));
        }
        raw += row;
    }
    std::string header;
    PutBigEndian(header, pixels);
    PutBigEndian(header, pixels);
    header += '\x01';  // bit depth
    header += '\0';    // colour type: greyscale
    header += '\0';    // compression: deflate
    header += '\0';    // filter method
    header += '\0';    // no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", Stored(raw));
    PutChunk(png, "IEND", std::string());
    return png;
}
