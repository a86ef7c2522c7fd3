// The rules that tie the form together while the user edits it, and the language switch.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/radiobox.h>

#include "gui/gui_support.h"
#include "text/text_catalogue.h"

namespace {

// Each test runs once per language parameter (0 and 1, named at the instantiation) on a fresh
// frame, with that language's text catalogue supplying the expected strings.
class InteractionTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        m_texts = std::make_unique<TextCatalogue>(GetParam());
        m_frame = OpenFrame(GetParam());
        // The summary field is the first window of the nested sizer at grid position 21.
        wxSizer* summaryGrid = MainGridItem(m_frame, 21)->GetSizer();
        m_summary = dynamic_cast<wxTextCtrl*>(summaryGrid->GetItem(size_t{0})->GetWindow());
        m_safeCopy = FindById<wxTextCtrl>(m_frame, ID_SAFE_COPY);
        m_copySnapshot = FindById<wxTextCtrl>(m_frame, ID_COPY_SNAPSHOT);
    }
    // TearDown also runs after a fatal assertion, so a failed test leaves no frame behind.
    void TearDown() override { CloseAllFrames(); }

    wxString Defaults() const
    {
        // Seven entries, each ended by a semicolon, as a new window's summary shows them.
        return GetParam() == 0
                   ? wxString(L"刷卡打印;漫游打印;分账报表;配额管理;设备监控;统一驱动;快捷扫描;")
                   : wxString(
                         "Swipe print;Roaming print;Split report;Quota manager;Device monitor;Unified driver;"
                         "Quick scan;");
    }

    // Replaces a count field's text the way a user does: select all, delete, type.
    void RetypeCount(wxTextCtrl* field, const wxString& text)
    {
        // SetValue, unlike ChangeValue, sends the text event the frame reacts to.
        field->SetValue("");  // a user's deletion raises a text event, as this does
        TypeText(field, text);
    }

    std::unique_ptr<TextCatalogue> m_texts;
    MyFrame* m_frame = nullptr;
    wxTextCtrl* m_summary = nullptr;
    wxTextCtrl* m_safeCopy = nullptr;
    wxTextCtrl* m_copySnapshot = nullptr;
};

TEST_P(InteractionTest, NewWindowListsTheSevenDefaults)
{
    EXPECT_EQ(m_summary->GetValue(), Defaults());
}

TEST_P(InteractionTest, SummaryFollowsCheckboxesAndCounts)
{
    // The count appears as typed, leading zeros kept, followed by the unit and a semicolon.
    RetypeCount(m_safeCopy, "007");
    EXPECT_EQ(m_summary->GetValue(), Defaults() + m_texts->SafeCopy() + "007" + m_texts->CountUnit() + ";");

    RetypeCount(m_copySnapshot, "2");
    // An emptied count removes that entry from the summary.
    RetypeCount(m_safeCopy, "");
    EXPECT_EQ(m_summary->GetValue(), Defaults() + m_texts->CopySnapshot() + "2" + m_texts->CountUnit() + ";");

    // Checkbox 6003 puts its entry ahead of the defaults.
    Toggle(FindById<wxCheckBox>(m_frame, 6003), true);
    EXPECT_TRUE(m_summary->GetValue().StartsWith(m_texts->ManualReview() + ";" + m_texts->SwipePrint() + ";"));

    // Everything cleared: the summary is empty.
    for (const Feature& feature : FeatureTable())
        Toggle(FindById<wxCheckBox>(m_frame, feature.id), false);
    // With every feature off, a count of 0 adds no entry either, so the summary ends up empty.
    RetypeCount(m_copySnapshot, "0");
    EXPECT_EQ(m_summary->GetValue(), "");
}

TEST_P(InteractionTest, TypedSummaryStaysUntilTheNextFeatureChange)
{
    // ChangeValue raises no text event, so the summary is emptied without a rebuild. The typed
    // text then stays, because no feature changed.
    m_summary->ChangeValue("");
    TypeText(m_summary, "my own list");
    EXPECT_EQ(m_summary->GetValue(), "my own list");
    // A feature change rebuilds the summary and discards the typed text.
    Toggle(FindById<wxCheckBox>(m_frame, 6004), true);
    EXPECT_TRUE(m_summary->GetValue().StartsWith(m_texts->AutoReview() + ";"));

    m_summary->ChangeValue("typed again");
    // TypeText appends at the end, so the field's "0" becomes "01", and that count edit rebuilds
    // the summary over the text set just before.
    TypeText(m_safeCopy, "1");  // "0" becomes "01"
    EXPECT_TRUE(m_summary->GetValue().EndsWith(m_texts->SafeCopy() + "01" + m_texts->CountUnit() + ";"))
        << m_summary->GetValue();
}

TEST_P(InteractionTest, FeatureButtonShowsAndHidesTheArea)
{
    wxWindow* button = FindById<wxWindow>(m_frame, ID_TOGGLE_FEATURES);
    const wxSize start = m_frame->GetClientSize();
    auto* firstCheck = FindById<wxCheckBox>(m_frame, 6003);
    // The feature area starts hidden.
    EXPECT_FALSE(firstCheck->IsShownOnScreen());

    Click(button);
    // Showing the area adds 110 pixels to the client height and leaves the width as it is.
    const wxSize shown(start.x, start.y + 110);
    EXPECT_TRUE(WaitForClientSize(m_frame, shown)) << m_frame->GetClientSize().y << " instead of " << shown.y;
    // The minimum and maximum client size both pin the expanded size, so the user cannot resize
    // the window.
    EXPECT_EQ(m_frame->GetMinClientSize(), shown);
    EXPECT_EQ(m_frame->GetMaxClientSize(), shown);
    EXPECT_TRUE(MainGridItem(m_frame, 22)->IsShown());
    EXPECT_TRUE(MainGridItem(m_frame, 23)->IsShown());
    EXPECT_TRUE(firstCheck->IsShownOnScreen());

    Click(button);
    EXPECT_TRUE(WaitForClientSize(m_frame, start)) << m_frame->GetClientSize().y << " instead of " << start.y;
    EXPECT_EQ(m_frame->GetMinClientSize(), start);
    EXPECT_EQ(m_frame->GetMaxClientSize(), shown) << "after a collapse the maximum stays at the expanded height";
    EXPECT_FALSE(MainGridItem(m_frame, 22)->IsShown());
    EXPECT_FALSE(MainGridItem(m_frame, 23)->IsShown());
    EXPECT_FALSE(firstCheck->IsShownOnScreen());

    Click(button);
    // A third click checks that the area can be shown again after a collapse.
    EXPECT_TRUE(WaitForClientSize(m_frame, shown));
}

TEST_P(InteractionTest, ShowingTheAreaKeepsTheWindowInsideTheWorkArea)
{
    wxWindow* button = FindById<wxWindow>(m_frame, ID_TOGGLE_FEATURES);
    const wxRect area = wxDisplay(m_frame).GetClientArea();
    const wxSize collapsed = m_frame->GetSize();
    const wxSize client = m_frame->GetClientSize();
    // So low on the screen that the area, shown, would carry the window 40 pixels past the bottom
    // of the work area: it moves up by those 40 pixels and keeps its size.
    const wxPoint low(area.x + 20, area.GetBottom() + 1 - collapsed.y - 110 + 40);
    m_frame->Move(low);
    ProcessPendingEvents();
    Click(button);
    ASSERT_TRUE(WaitForClientSize(m_frame, wxSize(client.x, client.y + 110)));
    EXPECT_EQ(m_frame->GetSize(), wxSize(collapsed.x, collapsed.y + 110));
    EXPECT_EQ(m_frame->GetPosition(), wxPoint(low.x, low.y - 40));
    EXPECT_EQ(m_frame->GetRect().GetBottom(), area.GetBottom());

    // Hiding the area leaves the window where it is; shown where it fits, it does not move.
    Click(button);
    ASSERT_TRUE(WaitForClientSize(m_frame, client));
    EXPECT_EQ(m_frame->GetPosition(), wxPoint(low.x, low.y - 40));
    // Near the top of the work area the expanded window fits, so its position must stay exactly
    // the same.
    const wxPoint high(area.x + 20, area.y + 10);
    m_frame->Move(high);
    ProcessPendingEvents();
    Click(button);
    ASSERT_TRUE(WaitForClientSize(m_frame, wxSize(client.x, client.y + 110)));
    EXPECT_EQ(m_frame->GetPosition(), high);
}

TEST_P(InteractionTest, ChangingProductOrLicenceTypeChangesNothingElse)
{
    const wxString before = m_summary->GetValue();
    auto* product = FindById<wxRadioBox>(m_frame, ID_PRODUCT);
    // SetSelection raises no event, so the radio box event is sent by hand.
    product->SetSelection(1);
    wxCommandEvent select(wxEVT_RADIOBOX, product->GetId());
    select.SetInt(1);
    product->GetEventHandler()->ProcessEvent(select);
    EXPECT_EQ(m_summary->GetValue(), before);
}

TEST_P(InteractionTest, ComposeReportsOnlyTheFirstMissingValue)
{
    // Nothing filled in: the user name is reported, not the others.
    wxString request;
    // wxTEST_DIALOG fails the test unless exactly this message box appears, and it answers the box
    // for the call.
    wxTEST_DIALOG(request = m_frame->ComposeRequest(), ExpectMessage(m_texts->UserRequired()));
    EXPECT_EQ(request, "");

    dynamic_cast<wxTextCtrl*>(MainGridWindow(m_frame, 7))->ChangeValue("User");
    // The default summary is cleared here so that the features check has something to report once
    // the other values are filled.
    m_summary->ChangeValue("");
    wxTEST_DIALOG(request = m_frame->ComposeRequest(), ExpectMessage(m_texts->ResellerRequired()));

    dynamic_cast<wxTextCtrl*>(MainGridWindow(m_frame, 9))->ChangeValue("Reseller");
    wxTEST_DIALOG(request = m_frame->ComposeRequest(), ExpectMessage(m_texts->VersionRequired()));

    auto* version = dynamic_cast<wxTextCtrl*>(MainGridItem(m_frame, 13)->GetSizer()->GetItem(size_t{0})->GetWindow());
    version->ChangeValue("V3");
    wxTEST_DIALOG(request = m_frame->ComposeRequest(), ExpectMessage(m_texts->FeaturesRequired()));
    EXPECT_EQ(request, "");

    m_summary->ChangeValue(m_texts->SwipePrint() + ";");
    // With every required value present, no box is expected; an unexpected one would be cancelled
    // and reported by the test entry's hook.
    request = m_frame->ComposeRequest();
    // The same labels are expected for both parameter values.
    EXPECT_TRUE(request.StartsWith(L"授权产品 【"));
    EXPECT_TRUE(request.Contains(L"\n选购功能列表 【刷卡打印;】\n\n机器码:\n")) << request;
}

// The parameter names the runs: 0 is Chinese, 1 is English.
INSTANTIATE_TEST_SUITE_P(BothLanguages, InteractionTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& row) { return row.param == 0 ? "Chinese" : "English"; });

TEST(LanguageSwitch, ReplacesTheWindowAndStartsFromTheDefaults)
{
    MyFrame* english = OpenFrame(1);
    dynamic_cast<wxTextCtrl*>(MainGridWindow(english, 7))->ChangeValue("typed before the switch");
    Toggle(FindById<wxCheckBox>(english, 6003), true);

    ChooseLanguage(english, 0);
    // The replaced window is deleted while these events run, after which exactly one live frame
    // must remain.
    ProcessPendingEvents();
    std::vector<MyFrame*> frames = LiveFrames();
    ASSERT_EQ(frames.size(), 1u);
    MyFrame* chinese = frames[0];
    EXPECT_NE(chinese, english);
    EXPECT_TRUE(chinese->IsShown());
    EXPECT_EQ(chinese->GetTitle(), L"该机器码程序适用于3.0.0及以后版本");
    EXPECT_EQ(chinese->GetClientSize().GetWidth(), 565);
    EXPECT_EQ(FindById<wxComboBox>(chinese, ID_LANGUAGE)->GetValue(), L"简体中文");

    // Choosing the entry of the language already shown still switches.
    ChooseLanguage(chinese, 0);
    ProcessPendingEvents();
    frames = LiveFrames();
    ASSERT_EQ(frames.size(), 1u);
    MyFrame* back = frames[0];
    EXPECT_EQ(back->GetTitle(), "Machine Code Tool For Tolvarin 3.0.0 and later");
    EXPECT_EQ(back->GetClientSize().GetWidth(), 700);
    // Nothing typed or checked before the switch carries over. The new window starts from the
    // defaults: 6003 unchecked, 6005 checked and the safe copy count at 0.
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(MainGridWindow(back, 7))->GetValue(), "");
    EXPECT_FALSE(FindById<wxCheckBox>(back, 6003)->GetValue());
    EXPECT_TRUE(FindById<wxCheckBox>(back, 6005)->GetValue());
    EXPECT_EQ(FindById<wxTextCtrl>(back, ID_SAFE_COPY)->GetValue(), "0");
    CloseAllFrames();
}

TEST(LanguageSwitch, AWindowIsReplacedOnlyOnce)
{
    // wxMSW delivers the selection event more than once when the user picks the entry with the
    // keyboard in the open drop-down; each delivery reaches the old window before it is gone.
    MyFrame* english = OpenFrame(1);
    // Both selections reach the old window before any pending event runs, as a doubled delivery
    // would.
    ChooseLanguage(english, 0);
    ChooseLanguage(english, 0);
    ProcessPendingEvents();
    const std::vector<MyFrame*> frames = LiveFrames();
    // A single live frame shows that the second selection replaced nothing more.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->GetTitle(), L"该机器码程序适用于3.0.0及以后版本");
    CloseAllFrames();
}

}  // namespace
