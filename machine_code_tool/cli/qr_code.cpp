#include "cli/qr_code.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/png_image.h"

#include <qrcodegen.hpp>

namespace {

constexpr int kQuietZone = 2;

using qrcodegen::QrCode;

// One byte-mode segment at level L exactly (no boost to a higher level that the same version
// would hold), the smallest version that holds it, the mask of the lowest penalty; none when the
// bytes do not fit into one code.
std::optional<QrCode> EncodeBytes(const std::string& bytes)
{
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    try {
        return QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(data)}, QrCode::Ecc::LOW, QrCode::MIN_VERSION,
                                      QrCode::MAX_VERSION, -1, false);
    } catch (const qrcodegen::data_too_long&) {
        return std::nullopt;
    }
}

}  // namespace

bool DrawQrCode(const std::string& bytes, std::string& drawing, int& columns)
{
    const std::optional<QrCode> encoded = EncodeBytes(bytes);
    if (!encoded)
        return false;
    const QrCode& code = *encoded;
    const int width = code.getSize();
    const int size = width + 2 * kQuietZone;
    // Whether the module at (x, y) of the drawing, quiet zone included, is light (outside the
    // code, getModule gives light).
    auto light = [&](int x, int y) { return !code.getModule(x - kQuietZone, y - kQuietZone); };
    drawing.clear();
    for (int y = 0; y < size; y += 2) {
        // White on black: the light modules are drawn, the dark ones are the background.
        drawing += "\x1b[40;97m";
        for (int x = 0; x < size; ++x) {
            const bool top = light(x, y);
            const bool bottom = y + 1 < size ? light(x, y + 1) : false;
            drawing += top && bottom ? "\xE2\x96\x88" : top ? "\xE2\x96\x80" : bottom ? "\xE2\x96\x84" : " ";
        }
        drawing += "\x1b[0m\n";
    }
    columns = size;
    return true;
}

bool DrawQrCodePng(const std::string& bytes, int scale, std::string& png, int& modules)
{
    const std::optional<QrCode> encoded = EncodeBytes(bytes);
    if (!encoded)
        return false;
    const QrCode& code = *encoded;
    const int width = code.getSize();
    std::vector<bool> dark(static_cast<std::size_t>(width) * static_cast<std::size_t>(width));
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                code.getModule(x, y);
    constexpr int kPictureQuietZone = 4;
    png = EncodeBlackAndWhitePng(dark, width, scale, kPictureQuietZone);
    modules = width + 2 * kPictureQuietZone;
    return true;
}
