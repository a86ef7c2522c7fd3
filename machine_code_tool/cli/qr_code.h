// The request as a QR code on a terminal, for sites where it travels by phone.
#pragma once

#include <string>

// The QR code of `bytes` in 8-bit byte mode (the request's UTF-8 as it stands), error correction
// level L and the smallest version that holds them, drawn for a terminal: every character cell
// holds two rows of modules as a half block ("▀", "▄", "█" for the light ones, a blank for two
// dark ones), each line in black and white by ANSI colour sequences so that the code looks the
// same on a light and on a dark terminal, with a quiet zone of two light modules around it.
// Returns false when the bytes do not fit into one code (about 2,900 bytes).
// `columns` is the number of characters per line.
bool DrawQrCode(const std::string& bytes, std::string& drawing, int& columns);

// The same code as a PNG picture (black on white, `scale` pixels a module, a quiet zone of four
// modules as the standard asks), for a screen or a printer; `modules` is its width in modules,
// quiet zone included. False when the bytes do not fit into one code.
bool DrawQrCodePng(const std::string& bytes, int scale, std::string& png, int& modules);
