#include "platform/busy_window.h"

#include <utility>
#include <vector>

#include <windows.h>

namespace {

// The window or one of its controls, where keyboard input lands.
bool IsWithin(HWND frame, HWND target)
{
    return target == frame || IsChild(frame, target) != FALSE;
}

// The input messages that ask to close the window: a press on the close button of its title bar
// (DefWindowProc would turn it into SC_CLOSE) and Alt+F4 (likewise).
bool AsksToClose(HWND frame, const MSG& message)
{
    if (message.message == WM_NCLBUTTONDOWN)
        return message.hwnd == frame && message.wParam == HTCLOSE;
    constexpr LPARAM kAltDown = LPARAM{1} << 29;  // the context code of a key message
    return message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 && (message.lParam & kAltDown) != 0 &&
           IsWithin(frame, message.hwnd);
}

// Keyboard and mouse input, client and non-client, as the thread's queue hands it out (the system
// names the target window and translates non-client mouse input as it does). Whether any was
// removed; a close request among it is noted.
bool DiscardInput(HWND frame, bool& closeRequested)
{
    static constexpr std::pair<UINT, UINT> kInputRanges[] = {
        {WM_KEYFIRST, WM_KEYLAST},
        {WM_MOUSEFIRST, WM_MOUSELAST},
        {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
    };
    bool removed = false;
    MSG message;
    for (const auto& [first, last] : kInputRanges) {
        while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
            removed = true;
            if (AsksToClose(frame, message))
                closeRequested = true;
        }
    }
    return removed;
}

// Close requests posted to the window itself: WM_CLOSE (another program, a task manager) and
// SC_CLOSE (the taskbar's "Close window"; Wine's answer to the window manager's close button).
// Other system commands go back to the queue.
void TakeCloseRequests(HWND frame, bool& closeRequested)
{
    MSG message;
    while (PeekMessageW(&message, frame, WM_CLOSE, WM_CLOSE, PM_REMOVE))
        closeRequested = true;
    std::vector<MSG> others;
    while (PeekMessageW(&message, frame, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE)) {
        if ((message.wParam & 0xFFF0) == SC_CLOSE)
            closeRequested = true;
        else
            others.push_back(message);
    }
    for (const MSG& other : others)
        PostMessageW(other.hwnd, other.message, other.wParam, other.lParam);
}

}  // namespace

bool RunBusy(void* window, const std::function<void()>& work)
{
    work();
    const auto frame = static_cast<HWND>(window);
    bool closeRequested = false;
    // Until a whole pass finds nothing: input that arrives while the queue is emptied goes too
    // (under Wine the display's events become input while the queue is searched).
    while (DiscardInput(frame, closeRequested)) {
    }
    if (frame != nullptr)
        TakeCloseRequests(frame, closeRequested);
    return closeRequested;
}
