// Input through the X server: XTest's fake keyboard, and the close request that a window manager
// sends. Each call opens a connection of its own, so that any thread may make it.
#include "gui/input_injection.h"

#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <wx/window.h>

namespace {

// Owns one X connection for the length of a single call; construction throws when no display can
// be opened.
class Connection {
public:
    Connection() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display == nullptr)
            throw std::runtime_error("cannot open the X display for input");
    }
    ~Connection()
    {
        // XSync waits until the server has handled every request, so the fake keys and the close
        // message are queued before the call returns.
        XSync(m_display, False);
        XCloseDisplay(m_display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* Get() const { return m_display; }

private:
    Display* m_display;
};

}  // namespace

// The wx handle is the GTK widget; its GdkWindow yields the X window id that both calls address.
InputInjector::InputInjector(wxWindow* frame)
    : m_window(gdk_x11_window_get_xid(gtk_widget_get_window(static_cast<GtkWidget*>(frame->GetHandle()))))
{}

void InputInjector::PressKey(InjectedKey key) const
{
    const Connection connection;
    Display* display = connection.Get();
    // Focus comes first, so the fake key events, which go to the focused window, reach this one.
    XSetInputFocus(display, static_cast<Window>(m_window), RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, key == InjectedKey::Escape ? XK_Escape : XK_Return);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
}

void InputInjector::RequestClose() const
{
    const Connection connection;
    Display* display = connection.Get();
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = static_cast<Window>(m_window);
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes data.l hold 32-bit items: the protocol atom, then a timestamp.
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // With no event mask, the event goes to the client that created the window, which is the
    // program itself.
    XSendEvent(display, static_cast<Window>(m_window), False, NoEventMask, &close);
}
