// Input from outside the program, as the user's keyboard and the window manager give it: through
// the display server (XTest and a client message on X11) or the system's input queue (SendInput
// and a posted system command on Windows), never through the toolkit's own events. The methods
// may be called from any thread, so that a test can act while the window's thread is busy.
#pragma once

#include <cstdint>

class wxWindow;

enum class InjectedKey { Escape, Return };

class InputInjector {
public:
    // Takes the top-level window's native identity, on the GUI thread. On Windows the window
    // becomes the foreground window here, the one that keyboard input goes to.
    explicit InputInjector(wxWindow* frame);

    // Presses and releases the key for the window (on X11 the window gets the input focus first,
    // as a window manager gives it). Returns once the display server or the system has queued both.
    void PressKey(InjectedKey key) const;

    // Asks for the window to be closed as its title bar's close button does: the window manager's
    // WM_DELETE_WINDOW message on X11, the SC_CLOSE system command on Windows.
    void RequestClose() const;

private:
    std::uintptr_t m_window;  // the X window id, or the HWND
};
