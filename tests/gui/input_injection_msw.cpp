// Input through the system's queue: SendInput's keyboard, and the close command that the taskbar
// (and Wine, for the window manager's close button) posts.
#include "gui/input_injection.h"

#include <windows.h>

#include <wx/window.h>

InputInjector::InputInjector(wxWindow* frame) : m_window(reinterpret_cast<std::uintptr_t>(frame->GetHandle()))
{
    SetForegroundWindow(reinterpret_cast<HWND>(m_window));
}

void InputInjector::PressKey(InjectedKey key) const
{
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key == InjectedKey::Escape ? VK_ESCAPE : VK_RETURN;
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

void InputInjector::RequestClose() const
{
    PostMessageW(reinterpret_cast<HWND>(m_window), WM_SYSCOMMAND, SC_CLOSE, 0);
}
