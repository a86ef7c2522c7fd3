// What the clipboard module of the command-line program on Linux (machine-code-clipboard.so,
// clipboard_module_linux.cpp) offers the program (console_linux.cpp): the GUI toolkit's clipboard,
// behind one entry point, looked up by name. The program and the module come from the same build.
#pragma once

#include <cstddef>

struct ClipboardModule {
    // Starts the toolkit on the display that the environment names; false when it cannot be opened.
    bool (*start)() = nullptr;
    // Puts `size` UTF-16 units on the clipboard; only after start.
    void (*copy)(const char16_t* text, std::size_t size) = nullptr;
    // Hands the clipboard to the desktop's clipboard manager and stops the toolkit.
    void (*end)() = nullptr;
};

// The module's entry point: extern "C" const ClipboardModule* MctClipboardEntryPoints().
inline constexpr char kClipboardModuleEntry[] = "MctClipboardEntryPoints";
