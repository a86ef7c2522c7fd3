// What a screen reader announces for each of the form's fields: the label that stands before it,
// the hint for the reply address, and one fixed name for the language selector.
//
// Read through GTK's accessibility layer (ATK), so on Linux only. On Windows the labelled fields
// take their names from Active Accessibility's own rule (the static text created before them) and
// the two unlabelled ones from a direct annotation, which Wine's accessibility library does not
// implement; those names are checked through MSAA on Windows itself.
#ifndef __WXMSW__

#include <string>

#include <gtest/gtest.h>

#include <wx/combobox.h>

#include "gui/accessible_name.h"
#include "gui/gui_support.h"
#include "text/text_catalogue.h"

namespace {

class AccessibleNamesTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        m_texts = std::make_unique<TextCatalogue>(GetParam());
        m_frame = OpenFrame(GetParam());
    }
    void TearDown() override { CloseAllFrames(); }

    wxWindow* At(size_t index) { return MainGridWindow(m_frame, index); }
    wxSizer* GridAt(size_t index) { return MainGridItem(m_frame, index)->GetSizer(); }
    static wxWindow* In(wxSizer* grid, size_t index) { return grid->GetItem(index)->GetWindow(); }

    std::unique_ptr<TextCatalogue> m_texts;
    MyFrame* m_frame = nullptr;
};

TEST_P(AccessibleNamesTest, EveryFieldIsNamedAsTheFormLabelsIt)
{
    const TextCatalogue& t = *m_texts;
    wxSizer* live = GridAt(15)->GetItem(size_t{1})->GetSizer();
    wxSizer* complex = GridAt(15)->GetItem(size_t{3})->GetSizer();
    const struct {
        const char* field;
        wxWindow* control;
        wxString name;
    } fields[] = {
        {"reply address: no label, named by its hint", At(1), t.MailAddressHint()},
        {"machine code: a text view inside a scrolled window", At(3), t.MachineCode()},
        {"licensee", At(7), t.AuthorizedUserName()},
        {"reseller", At(9), t.ResellerName()},
        {"panels", In(GridAt(11), 1), t.Panels()},
        {"offline panels", In(GridAt(11), 3), t.OfflinePanels()},
        {"version: its label stands in the main grid, the field in a sub-grid", In(GridAt(13), 0),
         t.AuthorizedVersion()},
        {"pure printers", In(GridAt(13), 2), t.PurePrinter()},
        {"live printers, HP", In(live, 1), t.Hp()},
        {"complex devices, Sharp", In(complex, 1), t.Sharp()},
        {"complex devices, Kyocera", In(complex, 3), t.Kyocera()},
        {"complex devices, Toshiba", In(complex, 5), t.Toshiba()},
        {"complex devices, KM", In(complex, 7), t.Km()},
        {"complex devices, Lexmark", In(complex, 9), t.Lexmark()},
        {"complex devices, HP: the same label as the live printers' HP", In(complex, 11), t.Hp()},
        {"complex devices, Xerox", In(complex, 13), t.Xerox()},
        {"complex devices, Riso", In(complex, 15), t.Riso()},
        {"complex devices, Aurora", In(complex, 17), t.Aurora()},
        {"card readers: its label stands in the main grid", In(GridAt(17), 0), t.CardReaders()},
        {"node servers", In(GridAt(17), 2), t.NodeServers()},
        {"remote nodes", At(19), t.RemoteNodes()},
        {"features summary", In(GridAt(21), 0), t.OptionalFeatures()},
        {"safe copy: in the hidden feature area", FindById<wxWindow>(m_frame, ID_SAFE_COPY), t.SafeCopy()},
        {"copy snapshot: in the hidden feature area", FindById<wxWindow>(m_frame, ID_COPY_SNAPSHOT), t.CopySnapshot()},
        {"language selector: no label, the same name in both languages", FindById<wxWindow>(m_frame, ID_LANGUAGE),
         wxString::FromUTF8("\xe8\xaf\xad\xe8\xa8\x80 / Language")},
    };
    ASSERT_EQ(std::size(fields), 25u) << "every text field, count field, the machine code, the summary and the "
                                         "language selector";
    for (const auto& f : fields) {
        ASSERT_NE(f.control, nullptr) << f.field;
        EXPECT_EQ(AccessibleName(f.control), f.name.utf8_string()) << f.field;
    }
    // The combo box itself carries the name too, not only the entry that takes the focus.
    EXPECT_EQ(OwnAccessibleName(FindById<wxComboBox>(m_frame, ID_LANGUAGE)), "\xe8\xaf\xad\xe8\xa8\x80 / Language");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, AccessibleNamesTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& row) { return row.param == 0 ? "Chinese" : "English"; });

}  // namespace

#endif  // __WXMSW__
