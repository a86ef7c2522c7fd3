#include "platform/busy_window.h"

#include <vector>

#include <gtk/gtk.h>

namespace {

struct BusyState {
    GdkWindow* window;  // the busy window's own GDK window, which a close request names
    bool closeRequested;
};

// Keys, buttons, pointer motion, wheels, touch and tablet pads: what the user aimed at the window.
// Crossing and focus events stay, as the toolkit's picture of where the pointer and the focus are.
bool IsUserInput(GdkEventType type)
{
    switch (type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_TOUCHPAD_SWIPE:
    case GDK_TOUCHPAD_PINCH:
    case GDK_PAD_BUTTON_PRESS:
    case GDK_PAD_BUTTON_RELEASE:
    case GDK_PAD_RING:
    case GDK_PAD_STRIP: return true;
    default: return false;
    }
}

// Whether the event goes no further: user input, and a close request (the window manager's
// WM_DELETE_WINDOW, as GDK_DELETE), which is noted.
bool Absorb(BusyState& state, const GdkEvent* event)
{
    if (event->type == GDK_DELETE && event->any.window == state.window) {
        state.closeRequested = true;
        return true;
    }
    return IsUserInput(event->type);
}

// While the work runs a nested main loop of its own (GTK's wait for the clipboard manager does),
// every event passes here on its way to GTK.
void FilterEvent(GdkEvent* event, gpointer data)
{
    if (!Absorb(*static_cast<BusyState*>(data), event))
        gtk_main_do_event(event);
}

// What GDK calls by default: GTK's dispatch.
void DispatchEvent(GdkEvent* event, gpointer)
{
    gtk_main_do_event(event);
}

// GTK's own dispatch back in place when the stretch ends, however it ends.
class FilterInstalled {
public:
    explicit FilterInstalled(BusyState& state) { gdk_event_handler_set(FilterEvent, &state, nullptr); }
    ~FilterInstalled() { gdk_event_handler_set(DispatchEvent, nullptr, nullptr); }
    FilterInstalled(const FilterInstalled&) = delete;
    FilterInstalled& operator=(const FilterInstalled&) = delete;
};

// What came while no loop ran: the events the display server has sent up to now, taken one by one
// (GDK reads and translates the X events as it hands them out). What is not absorbed goes back to
// the end of GDK's queue, in its order, for the event loop.
void AbsorbQueued(BusyState& state)
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return;
    // A round trip: every event the server generated before it has then reached this connection.
    gdk_display_sync(display);
    std::vector<GdkEvent*> kept;
    while (GdkEvent* event = gdk_display_get_event(display)) {
        if (Absorb(state, event))
            gdk_event_free(event);
        else
            kept.push_back(event);
    }
    for (GdkEvent* event : kept) {
        gdk_display_put_event(display, event);
        gdk_event_free(event);
    }
}

}  // namespace

bool RunBusy(void* window, const std::function<void()>& work)
{
    auto* widget = static_cast<GtkWidget*>(window);
    BusyState state{widget != nullptr ? gtk_widget_get_window(widget) : nullptr, false};
    {
        const FilterInstalled filter(state);
        work();
        AbsorbQueued(state);
    }
    return state.closeRequested;
}
