/*
 * Helpers that drive the tool's window from a test as a user would, and hooks that watch its modal
 * dialogs. Each action goes through the control's own event handler: key events for text, command
 * events for buttons, checkboxes and the language combo. After it, ProcessPendingEvents runs
 * queued events, deferred window deletion and a yield, so the effects are in place before the test
 * checks them. Frames are found through the top-level window list, and controls by their position
 * in the frame's sizer or by their id. ExpectMessage answers a message box that wxTEST_DIALOG
 * expects, while RealMessageBoxes lets boxes show for real and closes each with an injected Escape
 * when its timer runs out.
 */
#include "gui/gui_support.h"

#ifdef __WXMSW__
#include <windows.h>
#endif

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/time.h>

std::string DescribeDialog(wxDialog* dialog)
{
    // A null dialog is described rather than dereferenced.
    if (dialog == nullptr)
        return "no dialog";
    // A message box is named by its text; any other dialog is named by its title.
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
        return std::string("message box \"") + box->GetMessage().utf8_string() + "\"";
    return std::string("dialog \"") + dialog->GetTitle().utf8_string() + "\"";
}

void ProcessPendingEvents(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        // Each round runs queued events first, so a Destroy they call is queued before the
        // deferred deletion that follows. The yield then lets the toolkit deliver its native
        // events.
        wxTheApp->ProcessPendingEvents();
        // Deferred destruction (wxWindow::Destroy of a top-level window) happens here.
        wxGetApp().DeleteDeferredWindows();
        wxYield();
    }
}

void CloseAllFrames()
{
    // For a top-level frame, Destroy only queues the deletion; the ProcessPendingEvents below
    // carries it out.
    for (MyFrame* frame : LiveFrames())
        frame->Destroy();
    ProcessPendingEvents();
}

std::vector<MyFrame*> LiveFrames()
{
    std::vector<MyFrame*> frames;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* frame = dynamic_cast<MyFrame*>(window);
        // A destroyed frame waits in wxPendingDelete until idle time or DeleteDeferredWindows.
        // Without these checks, a frame just replaced by the language switch would still be
        // counted.
        if (frame != nullptr && !frame->IsBeingDeleted() && !wxPendingDelete.Member(frame))
            frames.push_back(frame);
    }
    return frames;
}

MyFrame* OpenFrame(int language)
{
    auto* frame = new MyFrame("test", wxPoint(50, 50), wxSize(525, 615), language);
    frame->Show();
    // Events raised while the frame is built and shown run before the caller inspects it.
    ProcessPendingEvents();
    return frame;
}

wxSizerItem* MainGridItem(MyFrame* frame, size_t index)
{
    // The index counts every child of the top sizer, hidden ones included; an index past the end
    // gives null.
    return frame->GetSizer()->GetItem(index);
}

wxWindow* MainGridWindow(MyFrame* frame, size_t index)
{
    wxSizerItem* item = MainGridItem(frame, index);
    // Null when the item holds a sizer or spacer rather than a window, or when the index is out of
    // range.
    return item != nullptr ? item->GetWindow() : nullptr;
}

wxTextCtrl* Field(MyFrame* frame, size_t item)
{
    return dynamic_cast<wxTextCtrl*>(MainGridWindow(frame, item));
}

wxTextCtrl* VersionField(MyFrame* frame)
{
    // Item 13 is a nested sizer whose first child is the version field. The chain checks nothing
    // for null, so the layout must keep this shape.
    return dynamic_cast<wxTextCtrl*>(MainGridItem(frame, 13)->GetSizer()->GetItem(size_t{0})->GetWindow());
}

MyFrame* OpenFilledFrame(int language)
{
    MyFrame* frame = OpenFrame(language);
    // Fields 7 and 9 and the version field are the values ComposeRequest asks for in turn; field 1
    // is the reply address.
    TypeText(Field(frame, 7), "Example Co");
    TypeText(Field(frame, 9), L"示例代理 Reseller");
    TypeText(VersionField(frame), "V3.0.0");
    TypeText(Field(frame, 1), "buyer@example.test");
    return frame;
}

void TypeText(wxTextCtrl* field, const wxString& text)
{
    for (wxUniChar c : text) {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_uniChar = c;
        // A non-ASCII character, such as those in the reseller name, carries only its Unicode
        // value, with WXK_NONE as the key code.
        key.m_keyCode = c.IsAscii() ? static_cast<int>(c.GetValue()) : WXK_NONE;
        key.SetEventObject(field);
        key.SetId(field->GetId());
        // A key that a handler (the digits validator) consumes never reaches the field.
        const bool consumed = field->GetEventHandler()->ProcessEvent(key) && !key.GetSkipped();
        // A read-only field takes no typing; otherwise the character lands at the end, where
        // the caret of a field just typed into is.
        if (!consumed && field->IsEditable()) {
            field->SetInsertionPointEnd();
            field->WriteText(wxString(c));
        }
    }
    // One round after the whole text lets the text events raised by each WriteText reach their
    // handlers.
    ProcessPendingEvents(1);
}

void Click(wxWindow* control)
{
    ASSERT_NE(control, nullptr);
    // A failed ASSERT returns from this void helper at once, so nothing is sent to a missing or
    // disabled control.
    ASSERT_TRUE(control->IsEnabled()) << "a disabled control cannot be clicked";
    wxCommandEvent click(wxEVT_BUTTON, control->GetId());
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
    ProcessPendingEvents(1);
}

void Toggle(wxWindow* control, bool checked)
{
    auto* checkbox = dynamic_cast<wxCheckBox*>(control);
    ASSERT_NE(checkbox, nullptr);
    // SetValue raises no event by itself, so the state is set first and the event sent after,
    // giving the handler both as a click would.
    checkbox->SetValue(checked);
    wxCommandEvent toggle(wxEVT_CHECKBOX, checkbox->GetId());
    toggle.SetEventObject(checkbox);
    toggle.SetInt(checked ? 1 : 0);
    checkbox->GetEventHandler()->ProcessEvent(toggle);
    ProcessPendingEvents(1);
}

void ChooseLanguage(MyFrame* frame, int entry)
{
    auto* combo = FindById<wxComboBox>(frame, ID_LANGUAGE);
    ASSERT_NE(combo, nullptr);
    combo->SetSelection(entry);
    wxCommandEvent choose(wxEVT_COMBOBOX, combo->GetId());
    choose.SetEventObject(combo);
    choose.SetInt(entry);
    // Unlike Click, no pending events run here, so the old frame is still alive on return and a
    // test can send it a second selection.
    combo->GetEventHandler()->ProcessEvent(choose);
}

wxString ReadClipboardText()
{
    wxString text;
#ifdef __WXMSW__
    // If the clipboard cannot be opened, or holds no Unicode text, the result is empty.
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(block))) {
            text = wxString(units);
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
#else
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            text = data.GetText();
        wxTheClipboard->Close();
    }
#endif
    return text;
}

bool WaitForClientSize(wxWindow* window, const wxSize& expected)
{
    // The toolkit applies a new size asynchronously; give it a bounded moment to settle.
    const wxLongLong deadline = wxGetLocalTimeMillis() + 5000;
    // With a 5 ms sleep per round, the loop tries roughly a thousand times before the 5 s
    // deadline.
    while (window->GetClientSize() != expected && wxGetLocalTimeMillis() < deadline) {
        ProcessPendingEvents(1);
        wxMilliSleep(5);
    }
    // Three more rounds let the layout that follows the size change finish before the final
    // comparison.
    ProcessPendingEvents(3);
    return window->GetClientSize() == expected;
}

int ExpectMessage::OnInvoked(wxMessageDialog* dialog) const
{
    EXPECT_EQ(dialog->GetMessage(), m_text);
    EXPECT_EQ(dialog->GetCaption(), "Message");
    // Only the two style bits are checked; any other style bits are ignored.
    EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxCENTRE), wxOK | wxCENTRE);
    // Given back as the user's answer without the box ever being shown.
    return wxID_OK;
}

int RealMessageBoxes::s_active = 0;

RealMessageBoxes::RealMessageBoxes(const InputInjector& input, std::chrono::milliseconds look)
    : m_input(input), m_look(look)
{
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // back() is the box entered most recently, which is the one this timer was started for.
        m_boxes.back().seen = true;
        m_input.PressKey(InjectedKey::Escape);
    });
    ++s_active;
    // Registered only after s_active is raised, so the dialog hook in the test entry lets boxes
    // through from the first one on.
    Register();
}

RealMessageBoxes::~RealMessageBoxes()
{
    Unregister();
    --s_active;
}

int RealMessageBoxes::Enter(wxDialog* dialog)
{
    // Only message boxes are expected; another dialog is noted by its description.
    auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    // Any other dialog is recorded with its description as the text.
    m_boxes.push_back({box != nullptr ? box->GetMessage() : wxString(DescribeDialog(dialog))});
    m_entered = std::chrono::steady_clock::now();
    m_timer.StartOnce(static_cast<int>(m_look.count()));
    // wxID_NONE lets the dialog run its real modal loop instead of taking a canned answer.
    return wxID_NONE;
}

void RealMessageBoxes::Exit(wxDialog*)
{
    // Stopping the timer keeps a box that closed early at seen = false, and no Escape is sent for
    // it afterwards.
    m_timer.Stop();
    m_boxes.back().shown =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_entered);
}
