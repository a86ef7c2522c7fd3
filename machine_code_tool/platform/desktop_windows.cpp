#include "platform/desktop.h"

#include <cstring>

#include <windows.h>
// The GUIDs of the accessibility interfaces are defined here, in this one file.
#include <initguid.h>
#include <oleacc.h>

void PrepareDesktop()
{}

void CopyTextToClipboard(const std::u16string& text)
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

void SetFieldLabel(void*, void*)
{
    // Nothing to do: Windows names an edit or combo box control after the static text created
    // right before it (Active Accessibility's rule), which is how the form creates its labelled
    // fields.
}

void SetFieldName(void* field, const std::u16string& name)
{
    if (field == nullptr)
        return;
    // Direct annotation: the name is attached to the control's window for every accessibility
    // client. The COM library is already initialised on the GUI thread by the toolkit; without it
    // CoCreateInstance fails and the field keeps its default (empty) name.
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services))))
        return;
    services->SetHwndPropStr(static_cast<HWND>(field), static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                             reinterpret_cast<LPCWSTR>(name.c_str()));
    services->Release();
}
