// A window that answers no input for a while: the form while its send holds the one GUI thread in
// the dialogue with the relay, or while a copy waits for the desktop's clipboard manager. What the
// user does meanwhile waits in the toolkit's queue (the X server's events, the Win32 message queue)
// and would reach whatever runs next, the message box that reports the outcome: a key typed ahead
// (Escape, Return) closes that box before it is seen, and the window, disabled under the box, drops
// a close request. One implementation file per OS (busy_window_linux.cpp, busy_window_windows.cpp);
// the build picks it.
#pragma once

#include <functional>

// Runs `work` while `window` (a top-level window's native handle, as wxWindow::GetHandle() gives
// it: a GtkWidget* on Linux, an HWND on Windows) is busy, then clears what the user did meanwhile:
// - keyboard and pointer input that came meanwhile is discarded, so that none of it reaches what
//   comes next;
// - a request to close `window` that came meanwhile (its close button, Alt+F4, the window manager or
//   another program asking) is taken out of the queue, and the result is true: the caller closes
//   the window once it has told the user the outcome.
// Everything else that came meanwhile (painting, moving, focus, the clipboard's requests) stays
// queued, in its order, for the event loop. `work` runs exactly once, on the calling (GUI) thread;
// an exception from it passes through, with the queue left as it was.
bool RunBusy(void* window, const std::function<void()>& work);
