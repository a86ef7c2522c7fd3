// Process entry on Linux. The command line is not passed on: the tool has no options, and the
// toolkit sees only the program name.
#include <wx/app.h>

#include "app/entry.h"

int main(int, char** argv)
{
    PrepareReleaseRun();
    int argc = 1;
    char* args[] = {argv[0], nullptr};
    return wxEntry(argc, args);
}
