// Test entry for the GUI suites: a real wx application on the (virtual) display, with GoogleTest
// driving it. Any modal dialog that a test did not expect is cancelled and reported as a failure,
// so a headless run can never hang on one.
#include <gtest/gtest.h>

#include <Poco/Net/Net.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include "gui/gui_support.h"

namespace {

class UnexpectedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (RealMessageBoxes::Active())
            return wxID_NONE;
        ADD_FAILURE() << "unexpected modal dialog: " << DescribeDialog(dialog);
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void ReportAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion in " << func << ": " << cond << " " << msg;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Windows sockets need starting in a statically linked program (nothing to do elsewhere).
    Poco::Net::initializeNetwork();
    wxApp::SetInstance(new TestApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        fprintf(stderr, "cannot start the GUI toolkit (is there a display?)\n");
        return 2;
    }
    wxTheApp->CallOnInit();
    wxSetAssertHandler(ReportAssert);
    UnexpectedDialogHook hook;
    hook.Register();
    const int result = RUN_ALL_TESTS();
    hook.Unregister();
    CloseAllFrames();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
