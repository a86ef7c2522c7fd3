// The command-line program against the window, on the same computer: the code it prints is the
// one the window shows, and the request it composes from options is, byte for byte, the one the
// window composes from the same values typed into its form (tests/support/request_form_cases.h).
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobox.h>

#include "common/wide_to_utf8.h"
#include "common/wx_utf16.h"
#include "gui/gui_support.h"
#include "request/feature_table.h"
#include "support/program_run.h"
#include "support/request_form_cases.h"

namespace {

using namespace request_form_cases;

ProgramRun RunCommandLine(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), MCT_CLI_PROGRAM);
    return RunProgramToEnd(arguments);
}

wxTextCtrl* TextIn(MyFrame* frame, size_t item, int inner = -1)
{
    wxSizerItem* at = MainGridItem(frame, item);
    if (inner >= 0)
        at = at->GetSizer()->GetItem(static_cast<size_t>(inner));
    return dynamic_cast<wxTextCtrl*>(at->GetWindow());
}

// The complex device grid: brand k's field is item 2k + 1.
wxTextCtrl* BrandField(MyFrame* frame, int brand)
{
    wxSizer* devices = MainGridItem(frame, 15)->GetSizer();
    return dynamic_cast<wxTextCtrl*>(
        devices->GetItem(size_t{3})->GetSizer()->GetItem(2 * static_cast<size_t>(brand) + 1)->GetWindow());
}

// The window's field for a count or text option, where a user types it.
wxTextCtrl* FieldOf(MyFrame* frame, const std::string& option)
{
    const std::map<std::string, std::pair<size_t, int>> places = {
        {"licensee", {7, -1}},       {"reseller", {9, -1}},        {"panels", {11, 1}},
        {"offline-panels", {11, 3}}, {"product-version", {13, 0}}, {"pure-printers", {13, 2}},
        {"card-readers", {17, 0}},   {"node-servers", {17, 2}},    {"remote-nodes", {19, -1}},
        {"reply-to", {1, -1}},
    };
    const std::map<std::string, int> brands = {{"sharp", 0}, {"kyocera", 1}, {"toshiba", 2},
                                               {"km", 3},    {"lexmark", 4}, {"complex-hp", 5},
                                               {"xerox", 6}, {"riso", 7},    {"aurora", 8}};
    if (option == "live-hp") {
        wxSizer* devices = MainGridItem(frame, 15)->GetSizer();
        return dynamic_cast<wxTextCtrl*>(devices->GetItem(size_t{1})->GetSizer()->GetItem(size_t{1})->GetWindow());
    }
    if (option == "safe-copy")
        return FindById<wxTextCtrl>(frame, ID_SAFE_COPY);
    if (option == "copy-snapshot")
        return FindById<wxTextCtrl>(frame, ID_COPY_SNAPSHOT);
    if (const auto brand = brands.find(option); brand != brands.end())
        return BrandField(frame, brand->second);
    const auto place = places.find(option);
    return place == places.end() ? nullptr : TextIn(frame, place->second.first, place->second.second);
}

// Fills the window as a user would: the radio boxes chosen, the features checked and unchecked,
// the values put into their fields (the feature counts raise the summary's rebuild, as typing
// does).
void FillWindow(MyFrame* frame, const RequestFormCase& form)
{
    for (const auto& [option, utf8] : form.m_values) {
        const wxString value = wxString::FromUTF8(utf8);
        if (option == "product") {
            FindById<wxRadioBox>(frame, ID_PRODUCT)->SetSelection(value == "meskaron" ? 1 : 0);
        } else if (option == "licence-type") {
            dynamic_cast<wxRadioBox*>(MainGridWindow(frame, 25))->SetSelection(value == "standard" ? 1 : 0);
        } else if (option == "features") {
            std::vector<bool> wanted(kFeatureCount, false);
            wxString list = value;
            list.Replace(";", ",");
            for (const wxString& name : wxSplit(list, ',', '\0')) {
                if (name.empty())
                    continue;
                const auto found = FindFeature(name);
                ASSERT_TRUE(found.has_value()) << name;
                wanted[*found] = true;
            }
            for (size_t i = 0; i < kFeatureCount; ++i)
                Toggle(FindById<wxWindow>(frame, FeatureTable()[i].id), wanted[i]);
        } else {
            wxTextCtrl* field = FieldOf(frame, option);
            ASSERT_NE(field, nullptr) << option;
            if (option == "safe-copy" || option == "copy-snapshot")
                field->SetValue(value);
            else
                field->ChangeValue(value);
        }
    }
    ProcessPendingEvents();
}

std::vector<std::string> OptionsOf(const RequestFormCase& form)
{
    std::vector<std::string> arguments = {"request", "--lang", form.m_language == 0 ? "zh" : "en"};
    for (const auto& [option, value] : form.m_values)
        arguments.push_back("--" + option + "=" + value);
    return arguments;
}

class CommandLineTest : public testing::Test {
protected:
    void TearDown() override { CloseAllFrames(); }
};

TEST_F(CommandLineTest, PrintsTheCodeThatTheWindowShows)
{
    MyFrame* frame = OpenFrame(1);
    const wxString shown = TextIn(frame, 3)->GetValue();
    const ProgramRun run = RunCommandLine({});
    EXPECT_EQ(run.m_status, 0) << run.m_err;
    EXPECT_EQ(run.m_out, shown.utf8_string() + "\n");
    EXPECT_EQ(run.m_err, "");
}

TEST_F(CommandLineTest, ComposesTheWindowsRequestByteForByte)
{
    for (const RequestFormCase& form : RequestFormCases()) {
        MyFrame* frame = OpenFrame(form.m_language);
        FillWindow(frame, form);
        const wxString composed = frame->ComposeRequest();
        ASSERT_FALSE(composed.empty()) << form.m_what;
        const ProgramRun run = RunCommandLine(OptionsOf(form));
        EXPECT_EQ(run.m_status, 0) << form.m_what << "\n" << run.m_err;
        // The mail body's bytes, and the line feed that ends what the program prints.
        EXPECT_EQ(run.m_out, WideToUtf8(ToU16(composed)) + "\n") << form.m_what;
        CloseAllFrames();
    }
}

#ifdef __WXMSW__
// Windows keeps clipboard data after its program has ended; the program's copy is there for the
// next program to paste. (On Linux the desktop's clipboard manager keeps it: clipboard_test.cpp.)
TEST_F(CommandLineTest, CopyLeavesTheRequestOnTheClipboard)
{
    const RequestFormCase form = RequestFormCases()[3];
    std::vector<std::string> arguments = OptionsOf(form);
    arguments.push_back("--copy");
    const ProgramRun run = RunCommandLine(arguments);
    EXPECT_EQ(run.m_status, 0) << run.m_err;
    EXPECT_EQ(run.m_out, "");
    const ProgramRun printed = RunCommandLine(OptionsOf(form));
    EXPECT_EQ(ReadClipboardText().utf8_string() + "\n", printed.m_out);
}
#endif

}  // namespace
