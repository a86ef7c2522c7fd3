#include "platform/desktop.h"

#include <cstring>

#include <windows.h>

void PrepareDesktop()
{
}

int GetUiLanguageId()
{
    return static_cast<int>(GetUserDefaultUILanguage());
}

void CopyTextToClipboard(std::u16string text)
{
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    const SIZE_T bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (block == nullptr) {
        CloseClipboard();
        return;
    }
    void* data = GlobalLock(block);
    if (data != nullptr) {
        // The units of the text, then one zero unit: the block is filled exactly.
        std::memcpy(data, text.c_str(), bytes);
        GlobalUnlock(block);
    }
    // Once handed over, the block belongs to the system.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}
