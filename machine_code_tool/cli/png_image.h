// A black-and-white picture as a PNG file, without an image library: one bit per pixel, the
// image data in stored (uncompressed) deflate blocks, which every PNG reader takes.
#pragma once

#include <string>
#include <vector>

// The PNG of a square of `size` × `size` cells, `dark[y * size + x]` black and the others white,
// each cell `scale` × `scale` pixels, with a white border of `border` cells around it.
std::string EncodeBlackAndWhitePng(const std::vector<bool>& dark, int size, int scale, int border);
