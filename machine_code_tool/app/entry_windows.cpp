// Process entry of the Windows GUI program: no command line is handed to the library.
#include <windows.h>

#include <wx/app.h>

#include "app/entry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show)
{
    PrepareReleaseRun();
    return wxEntry(instance, previous, nullptr, show);
}
