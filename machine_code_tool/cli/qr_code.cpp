#include "cli/qr_code.h"

#include <memory>
#include <vector>

#include "cli/png_image.h"

#include <qrencode.h>

namespace {

constexpr int kQuietZone = 2;

struct QrCodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

bool DrawQrCode(const std::string& bytes, std::string& drawing, int& columns)
{
    // Version 0: the smallest that holds the data.
    const std::unique_ptr<QRcode, QrCodeDeleter> code(QRcode_encodeData(
        static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_L));
    if (!code)
        return false;
    const int width = code->width;
    const int size = width + 2 * kQuietZone;
    // Whether the module at (x, y) of the drawing, quiet zone included, is light.
    auto light = [&](int x, int y) {
        x -= kQuietZone;
        y -= kQuietZone;
        if (x < 0 || y < 0 || x >= width || y >= width)
            return true;
        return (code->data[y * width + x] & 1) == 0;
    };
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
    const std::unique_ptr<QRcode, QrCodeDeleter> code(QRcode_encodeData(
        static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_L));
    if (!code)
        return false;
    const int width = code->width;
    std::vector<bool> dark(static_cast<std::size_t>(width) * static_cast<std::size_t>(width));
    for (std::size_t i = 0; i < dark.size(); ++i)
        dark[i] = (code->data[i] & 1) != 0;
    constexpr int kPictureQuietZone = 4;
    png = EncodeBlackAndWhitePng(dark, width, scale, kPictureQuietZone);
    modules = width + 2 * kPictureQuietZone;
    return true;
}
