// The clipboard module of the command-line program on Linux (machine-code-clipboard.so): the GUI
// toolkit, which the program loads only for --copy (console_linux.cpp, clipboard_module_linux.h).
#include "platform/clipboard_module_linux.h"

#include <cstddef>
#include <string>

#include <gdk/gdk.h>

#include <wx/app.h>
#include <wx/init.h>

#include "platform/desktop.h"

namespace {

bool g_toolkitStarted = false;

bool StartToolkit()
{
    if (g_toolkitStarted)
        return true;
    // X11 first where there is one (XWayland on a Wayland desktop): a program without a window
    // has no keyboard focus, which Wayland asks of whoever sets the clipboard, while an X11
    // selection can be owned without it.
    gdk_set_allowed_backends("x11,*");
    // wx's clipboard is GTK's, which needs the toolkit started on the display; the program
    // name is all that the toolkit sees of the command line.
    wxApp::SetInstance(new wxApp);
    static char name[] = "machine-code";
    int argc = 1;
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv))
        return false;
    g_toolkitStarted = true;
    return true;
}

void Copy(const char16_t* text, std::size_t size)
{
    if (g_toolkitStarted)
        CopyTextToClipboard(std::u16string(text, size));
}

void EndToolkit()
{
    if (!g_toolkitStarted)
        return;
    wxEntryCleanup();
    g_toolkitStarted = false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const ClipboardModule* MctClipboardEntryPoints()
{
    static const ClipboardModule entryPoints{StartToolkit, Copy, EndToolkit};
    return &entryPoints;
}
