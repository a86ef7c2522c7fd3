#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

#include <gdk/gdk.h>

#include <wx/app.h>
#include <wx/init.h>

namespace {

bool WriteAll(std::FILE* stream, const std::string& bytes)
{
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    return std::fflush(stream) == 0 && written;
}

bool g_toolkitStarted = false;

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool WriteStandardOutput(const std::string& utf8)
{
    return WriteAll(stdout, utf8);
}

bool WriteStandardError(const std::string& utf8)
{
    return WriteAll(stderr, utf8);
}

bool StartClipboardSession()
{
    if (g_toolkitStarted)
        return true;
    // Without a display GTK would only fail after printing its own complaint.
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
        return false;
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

void EndClipboardSession()
{
    if (!g_toolkitStarted)
        return;
    wxEntryCleanup();
    g_toolkitStarted = false;
}
