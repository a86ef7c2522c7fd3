// Helpers for driving the window as a user would.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/my_app.h"
#include "form/my_frame.h"
#include "gui/input_injection.h"
#include "platform/desktop.h"

// The test application is the tool's own, with start-up left to the tests.
class TestApp : public MyApp {
public:
    // The tests see the window as the tool shows it, toolkit preparation included.
    bool OnInit() override
    {
        PrepareDesktop();
        return true;
    }
    // Runs the tool's own start-up: the first window in the language of the UI language id.
    bool StartTool() { return MyApp::OnInit(); }
    // Deletes the windows whose destruction was deferred, as the event loop does when idle.
    void DeleteDeferredWindows() { DeletePendingObjects(); }
};

wxDECLARE_APP(TestApp);

std::string DescribeDialog(wxDialog* dialog);

// Lets pending events, idle handlers and deferred destruction run.
void ProcessPendingEvents(int rounds = 5);

// Destroys every top-level window now.
void CloseAllFrames();

// The top-level frames that exist and are not being destroyed.
std::vector<MyFrame*> LiveFrames();

// A new window, as the language switch builds it.
MyFrame* OpenFrame(int language);

// The text field at a position of the main grid, and the version field (in the grid at 13).
wxTextCtrl* Field(MyFrame* frame, size_t item);
wxTextCtrl* VersionField(MyFrame* frame);

// A new window with every required value and a reply address.
MyFrame* OpenFilledFrame(int language);

// The window or sizer at a position of the main grid.
wxSizerItem* MainGridItem(MyFrame* frame, size_t index);
wxWindow* MainGridWindow(MyFrame* frame, size_t index);

template <typename T>
T* FindById(wxWindow* frame, int id)
{
    return dynamic_cast<T*>(wxWindow::FindWindowById(id, frame));
}

// Types text into a control the way the keyboard does: each character goes through the key
// handling of the control (validators included) before it can reach the field.
void TypeText(wxTextCtrl* field, const wxString& text);

// Clicks a button or toggles a checkbox through the control's own command event.
void Click(wxWindow* control);
void Toggle(wxWindow* checkbox, bool checked);

// Selects an entry of the language selector as a user does. The replaced window goes only once
// pending events have been processed (or the event loop idles).
void ChooseLanguage(MyFrame* frame, int entry);

// The Unicode text on the clipboard as another program reads it (on Windows through the Win32
// clipboard functions), or empty text when there is none.
wxString ReadClipboardText();

// Waits (bounded) until the window's client size is `expected`; false if it never gets there.
bool WaitForClientSize(wxWindow* window, const wxSize& expected);

// Expects one message box with this text, caption "Message" and style wxOK | wxCENTRE.
class ExpectMessage : public wxExpectModal<wxMessageDialog> {
public:
    explicit ExpectMessage(const wxString& text) : wxExpectModal<wxMessageDialog>(wxID_OK), m_text(text) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override;
    wxString GetDefaultDescription() const override { return "message box \"" + m_text + "\""; }

private:
    wxString m_text;
};

// While it lives, message boxes show for real, as the user gets them (wxTEST_DIALOG only pretends
// to show one, so input queued for a box never meets it). Each box stays up for `look`, then a
// real Escape from `input` closes it; a box that closes before that (input that was waiting for
// it) counts as not seen.
class RealMessageBoxes : public wxModalDialogHook {
public:
    struct Box {
        wxString text;
        bool seen = false;                   // still up after `look`
        std::chrono::milliseconds shown{0};  // from the box's start to its end
    };
    RealMessageBoxes(const InputInjector& input, std::chrono::milliseconds look);
    ~RealMessageBoxes() override;
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

    const std::vector<Box>& Boxes() const { return m_boxes; }
    // Whether one lives: the hook for unexpected dialogs then lets them show.
    static bool Active() { return s_active > 0; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    const InputInjector& m_input;
    std::chrono::milliseconds m_look;
    wxTimer m_timer;
    std::chrono::steady_clock::time_point m_entered;
    std::vector<Box> m_boxes;
    static int s_active;
};
