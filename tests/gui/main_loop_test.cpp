// Closing the last window ends the event loop, and with it the process. Run as its own ctest
// entry, since the application's main loop can run only once.
#include <gtest/gtest.h>

#include <wx/timer.h>

#include "gui/gui_support.h"

namespace {

TEST(MainLoop, EndsWhenTheLastWindowIsClosedAfterASwitch)
{
    MyFrame* first = OpenFrame(1);
    bool watchdogFired = false;
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        watchdogFired = true;
        wxTheApp->ExitMainLoop();
    });
    watchdog.StartOnce(20000);

    wxTheApp->CallAfter([first] {
        ChooseLanguage(first, 1);
        // Later, when the old window is gone, close the one that remains as a user does.
        wxTheApp->CallAfter([] {
            wxTheApp->CallAfter([] {
                std::vector<MyFrame*> frames = LiveFrames();
                EXPECT_EQ(frames.size(), 1u);
                for (MyFrame* frame : frames)
                    frame->Close();
            });
        });
    });
    wxTheApp->OnRun();
    EXPECT_FALSE(watchdogFired) << "the event loop did not end after the last window was closed";
    EXPECT_TRUE(wxTopLevelWindows.empty());
}

}  // namespace
