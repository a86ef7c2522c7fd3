#include "form/my_frame.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/font.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "common/wx_utf16.h"
#include "form/key_icon.xpm"
#include "machine_id/machine_code.h"
#include "mail/request_mail.h"
#include "platform/busy_window.h"
#include "platform/desktop.h"
#include "request/features_summary.h"
#include "request/reply_address.h"

// clang-format off
wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_BUTTON(ID_COPY, MyFrame::OnCopy)
    EVT_COMMAND_RANGE(6003, 6029, wxEVT_CHECKBOX, MyFrame::OnFeatureChange)
    EVT_COMMAND_RANGE(6035, 6040, wxEVT_CHECKBOX, MyFrame::OnFeatureChange)
    EVT_TEXT(ID_SAFE_COPY, MyFrame::OnFeatureChange)
    EVT_TEXT(ID_COPY_SNAPSHOT, MyFrame::OnFeatureChange)
    EVT_BUTTON(ID_TOGGLE_FEATURES, MyFrame::OnToggleFeatures)
    EVT_BUTTON(ID_SEND, MyFrame::OnSend)
    EVT_COMBOBOX(ID_LANGUAGE, MyFrame::OnLanguage)
wxEND_EVENT_TABLE()
    // clang-format on

    const std::array<wxCheckBox * MyFrame::*, kFeatureCount> MyFrame::s_featureChecks = {{
        &MyFrame::m_manualReviewCheck,
        &MyFrame::m_autoReviewCheck,
        &MyFrame::m_swipePrintCheck,
        &MyFrame::m_roamingPrintCheck,
        &MyFrame::m_directedOutputCheck,
        &MyFrame::m_eventNotificationCheck,
        &MyFrame::m_forceRemarkCheck,
        &MyFrame::m_destroyManagerCheck,
        &MyFrame::m_splitReportCheck,
        &MyFrame::m_universalPrintCheck,
        &MyFrame::m_mobilePrintCheck,
        &MyFrame::m_livePrintCheck,
        &MyFrame::m_scanFaxSnapshotsCheck,
        &MyFrame::m_ocrResolveCheck,
        &MyFrame::m_quotaManagerCheck,
        &MyFrame::m_deviceMonitorCheck,
        &MyFrame::m_highAvailabilityCheck,
        &MyFrame::m_contentArchiveCheck,
        &MyFrame::m_contentRetrieveCheck,
        &MyFrame::m_unifiedDriverCheck,
        &MyFrame::m_quickScanCheck,
        &MyFrame::m_pushPrintCheck,
        &MyFrame::m_paidPrintCheck,
        &MyFrame::m_customizedLogoCheck,
        &MyFrame::m_cloudProxyCheck,
        &MyFrame::m_postPaidCheck,
        &MyFrame::m_prePaidCheck,
        &MyFrame::m_externalAuditCheck,
        &MyFrame::m_bookBindingCheck,
        &MyFrame::m_invisibleWatermarkCheck,
        &MyFrame::m_preventCopyWatermarkCheck,
        &MyFrame::m_cardWolutionCheck,
        &MyFrame::m_domesticOsClientCheck,
    }};

namespace {

const wxString kMessageCaption = "Message";

// The accessible name of the language selector, which has no label on the form. Like the
// selector's choices, it is the same in both languages, so that a user who does not read the
// window's language can still find the way to the other one.
const std::u16string kLanguageSelectorName = u"语言 / Language";

// Placement flags of the form, as the layout table names them.
constexpr int kTopBottom = wxTOP | wxBOTTOM;

wxFlexGridSizer* NewGrid(int columns)
{
    auto* grid = new wxFlexGridSizer(0, columns, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    return grid;
}

wxTextValidator DigitsOnly()
{
    return wxTextValidator(wxFILTER_DIGITS);
}

// A static text with its label. wxGTK measures a static text for its label while creating it,
// before the window's font has reached it, and once more when the font arrives; labelled after
// creation, it is measured once, with the font it is shown in.
wxStaticText* NewLabel(wxWindow* parent, const wxString& text, const wxSize& size = wxDefaultSize)
{
    auto* label = new wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, size);
    label->SetLabel(text);
    return label;
}

// Whether any window of the program is on screen: at start-up none is, during a language switch
// the window being replaced is.
bool AnyWindowShown()
{
    for (const wxWindow* window : wxTopLevelWindows) {
        if (window->IsShown())
            return true;
    }
    return false;
}

void ShowMessage(const wxString& text)
{
    wxMessageBox(text, kMessageCaption, wxOK | wxCENTRE, nullptr);
}

// Moves the window up where it reaches past the bottom of its display's work area (the screen
// less the taskbar), but never above the work area's top, so that its title bar stays reachable.
// Its size stays as it is.
void MoveIntoWorkArea(wxWindow* window)
{
    const wxRect area = wxDisplay(window).GetClientArea();
    const wxRect rect = window->GetRect();
    if (rect.GetBottom() > area.GetBottom())
        window->Move(rect.x, std::max(area.y, area.GetBottom() + 1 - rect.height));
}

}  // namespace

MyFrame::MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size, int language)
    // Sizes are given in pixels at 96 DPI; FromDIP scales them to the display, so that the
    // per-monitor DPI-aware Windows program keeps its layout at any scale (on GTK it changes
    // nothing).
    : wxFrame(nullptr, wxID_ANY, title, pos, wxWindow::FromDIP(size, nullptr), wxDEFAULT_FRAME_STYLE, "frame"),
      m_language(language)
{
    m_languageNames[0] = L"简体中文";
    m_languageNames[1] = "English";
    m_texts = std::make_unique<TextCatalogue>(language);
    m_licenceTypeNames[0] = m_texts->Trial();
    m_licenceTypeNames[1] = m_texts->Standard();
    m_productNames[0] = m_texts->ProductTolvarin();
    m_productNames[1] = m_texts->ProductMeskaron();

    // Only the width changes; the height is what the window got from the outer size passed in.
    const int width = FromDIP(m_texts->WindowWidth());
    SetClientSize(width, GetClientSize().GetHeight());
    m_featuresShown = false;
    SetIcon(wxIcon(key_icon_xpm));
    // Set before any control exists, so that every control inherits it.
    SetFont(wxFont(m_texts->FontSize(), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                   m_texts->FontFace(), wxFONTENCODING_DEFAULT));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    // The user cannot resize the window; only the feature toggle changes its height.
    SetMaxClientSize(wxSize(width, GetClientSize().GetHeight()));
    SetMinClientSize(wxSize(width, GetClientSize().GetHeight()));

    m_mainSizer = NewGrid(2);
    const int border = FromDIP(5);

    // 0, 1: "Send" and the reply address. "Send" stays disabled for the window's whole life
    // when the relay cannot be reached now.
    auto* sendButton = new wxButton(this, ID_SEND, m_texts->Send());
    {
        // The busy cursor only where the user can see it, over the window a language switch is
        // replacing: loading the cursor theme takes longer than a probe of a nearby relay.
        std::optional<wxBusyCursor> busy;
        if (AnyWindowShown())
            busy.emplace();
        if (ProbeMailServer() == -1)
            sendButton->Disable();
    }
    m_mainSizer->Add(sendButton, 0, kTopBottom, border);
    m_mailAddressText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(400, -1)));
    m_mailAddressText->SetHint(m_texts->MailAddressHint());
    m_mainSizer->Add(m_mailAddressText, 0, kTopBottom, border);

    // 2, 3: the machine code.
    m_machineCodeLabel = NewLabel(this, m_texts->MachineCode());
    m_mainSizer->Add(m_machineCodeLabel, 0, wxALL, border);
    m_machineCodeText = new wxTextCtrl(this, wxID_ANY, FromU16(GetMachineCode()), wxDefaultPosition,
                                       FromDIP(wxSize(400, 40)), wxTE_MULTILINE | wxTE_READONLY);
    m_mainSizer->Add(m_machineCodeText, 0, wxALL, 0);

    // 4, 5: the product.
    m_productLabel = NewLabel(this, m_texts->AuthorizedProduct());
    m_mainSizer->Add(m_productLabel, 0, wxALL, border);
    m_productRadio = new wxRadioBox(this, ID_PRODUCT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 2,
                                    m_productNames, 0, wxRA_SPECIFY_COLS);
    m_productRadio->SetSelection(0);
    m_mainSizer->Add(m_productRadio, 0, wxBOTTOM, border);

    // 6-9: licensee and reseller.
    m_userNameLabel = NewLabel(this, m_texts->AuthorizedUserName());
    m_mainSizer->Add(m_userNameLabel, 0, wxALL, border);
    m_userNameText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(400, -1)));
    m_mainSizer->Add(m_userNameText, 0, wxBOTTOM, border);
    m_resellerLabel = NewLabel(this, m_texts->ResellerName());
    m_mainSizer->Add(m_resellerLabel, 0, wxALL, border);
    m_resellerText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(400, -1)));
    m_mainSizer->Add(m_resellerText, 0, wxBOTTOM, border);

    // 10, 11: panel counts (G1).
    m_panelLabel = NewLabel(this, m_texts->Panel());
    m_mainSizer->Add(m_panelLabel, 0, wxALL, border);
    wxFlexGridSizer* panelGrid = NewGrid(2);
    m_panelsLabel = NewLabel(this, m_texts->Panels());
    panelGrid->Add(m_panelsLabel, 0, wxALL, border);
    m_panelsText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, DigitsOnly());
    panelGrid->Add(m_panelsText, 0, wxBOTTOM, border);
    m_offlinePanelsLabel = NewLabel(this, m_texts->OfflinePanels());
    panelGrid->Add(m_offlinePanelsLabel, 0, wxALL, border);
    m_offlinePanelsText =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, DigitsOnly());
    panelGrid->Add(m_offlinePanelsText, 0, wxBOTTOM, border);
    m_mainSizer->Add(panelGrid, 1, wxEXPAND, border);

    // 12, 13: version and pure printers (G2).
    m_versionLabel = NewLabel(this, m_texts->AuthorizedVersion());
    m_mainSizer->Add(m_versionLabel, 0, wxALL, border);
    wxFlexGridSizer* versionGrid = NewGrid(3);
    m_versionText = new wxTextCtrl(this, wxID_ANY, wxEmptyString);
    m_versionText->SetHint("V3.0.0");
    versionGrid->Add(m_versionText, 0, wxBOTTOM, border);
    m_purePrinterLabel = NewLabel(this, m_texts->PurePrinter());
    versionGrid->Add(m_purePrinterLabel, 0, wxALL, border);
    m_purePrinterText =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, DigitsOnly());
    versionGrid->Add(m_purePrinterText, 0, wxBOTTOM, border);
    m_mainSizer->Add(versionGrid, 0, wxEXPAND, border);

    // 14, 15: device counts (G3 holding G4 and G5).
    m_deviceLicencesLabel = NewLabel(this, m_texts->ComplexDeviceAuthorizations(), FromDIP(wxSize(100, 40)));
    m_deviceLicencesLabel->Wrap(FromDIP(100));
    m_mainSizer->Add(m_deviceLicencesLabel, 0, wxALL, border);
    wxFlexGridSizer* deviceGrid = NewGrid(2);
    m_livePrintersLabel = NewLabel(this, m_texts->LivePrinters());
    deviceGrid->Add(m_livePrintersLabel, 0, wxALL, border);
    wxFlexGridSizer* liveGrid = NewGrid(8);
    auto addBrand = [this, border](wxFlexGridSizer* grid, const wxString& label, wxStaticText*& labelMember,
                                   wxTextCtrl*& textMember) {
        labelMember = NewLabel(this, label);
        grid->Add(labelMember, 0, wxALL, border);
        textMember =
            new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(40, -1)), 0, DigitsOnly());
        grid->Add(textMember, 0, wxBOTTOM, border);
        SetFieldLabel(labelMember->GetHandle(), textMember->GetHandle());
    };
    addBrand(liveGrid, m_texts->Hp(), m_liveHpLabel, m_liveHpText);
    deviceGrid->Add(liveGrid, 1, wxEXPAND, border);
    m_complexDevicesLabel = NewLabel(this, m_texts->ComplexDevices());
    deviceGrid->Add(m_complexDevicesLabel, 0, wxALL, border);
    wxFlexGridSizer* complexGrid = NewGrid(8);
    addBrand(complexGrid, m_texts->Sharp(), m_sharpLabel, m_sharpText);
    addBrand(complexGrid, m_texts->Kyocera(), m_kyoceraLabel, m_kyoceraText);
    addBrand(complexGrid, m_texts->Toshiba(), m_toshibaLabel, m_toshibaText);
    addBrand(complexGrid, m_texts->Km(), m_kmLabel, m_kmText);
    addBrand(complexGrid, m_texts->Lexmark(), m_lexmarkLabel, m_lexmarkText);
    addBrand(complexGrid, m_texts->Hp(), m_complexHpLabel, m_complexHpText);
    addBrand(complexGrid, m_texts->Xerox(), m_xeroxLabel, m_xeroxText);
    addBrand(complexGrid, m_texts->Riso(), m_risoLabel, m_risoText);
    addBrand(complexGrid, m_texts->Aurora(), m_auroraLabel, m_auroraText);
    deviceGrid->Add(complexGrid, 1, wxEXPAND, border);
    m_mainSizer->Add(deviceGrid, 1, wxEXPAND, border);

    // 16, 17: card readers and node servers (G6).
    m_cardReadersLabel = NewLabel(this, m_texts->CardReaders());
    m_mainSizer->Add(m_cardReadersLabel, 0, wxALL, border);
    wxFlexGridSizer* nodeGrid = NewGrid(3);
    m_cardReadersText =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, DigitsOnly());
    nodeGrid->Add(m_cardReadersText, 0, wxBOTTOM, border);
    m_nodeServersLabel = NewLabel(this, m_texts->NodeServers());
    nodeGrid->Add(m_nodeServersLabel, 0, wxALL, border);
    m_nodeServersText = new wxTextCtrl(this, wxID_ANY, "1", wxDefaultPosition, wxDefaultSize, 0, DigitsOnly());
    nodeGrid->Add(m_nodeServersText, 0, wxBOTTOM, border);
    m_mainSizer->Add(nodeGrid, 0, wxEXPAND, border);

    // 18, 19: remote nodes.
    m_remoteNodesLabel = NewLabel(this, m_texts->RemoteNodes());
    m_mainSizer->Add(m_remoteNodesLabel, 0, wxALL, border);
    m_remoteNodesText =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, DigitsOnly());
    m_mainSizer->Add(m_remoteNodesText, 0, wxBOTTOM, border);

    // 20, 21: the features summary and "..." (G7).
    m_featuresLabel = NewLabel(this, m_texts->OptionalFeatures());
    m_mainSizer->Add(m_featuresLabel, 0, wxALL, border);
    wxFlexGridSizer* summaryGrid = NewGrid(3);
    m_featuresText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(360, -1)));
    summaryGrid->Add(m_featuresText, 0, wxALL, 0);
    m_featuresButton = new wxButton(this, ID_TOGGLE_FEATURES, "...", wxDefaultPosition, FromDIP(wxSize(20, 23)));
    summaryGrid->Add(m_featuresButton, 0, wxBOTTOM, border);
    m_mainSizer->Add(summaryGrid, 0, wxEXPAND, border);

    // 22, 23: the collapsible feature area (G8 holding G9 and G10).
    m_featuresSpacer = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_mainSizer->Add(m_featuresSpacer, 0, wxALL, border);
    m_featureGrid = NewGrid(4);
    const auto& features = FeatureTable();
    for (size_t i = 0; i < kFeatureCount; ++i) {
        // Labelled after creation for the same reason as the static texts: the area starts
        // hidden, and the labelled checkbox is measured only when the area is first shown.
        wxCheckBox* check = new wxCheckBox(this, features[i].id, wxEmptyString);
        check->SetLabel(((*m_texts).*features[i].label)());
        this->*s_featureChecks[i] = check;
        m_featureGrid->Add(check, 0, 0, 0);
    }
    auto addCount = [this, border](const wxString& label, int id, wxTextCtrl*& field) {
        wxFlexGridSizer* grid = NewGrid(3);
        wxStaticText* countLabel = NewLabel(this, label);
        grid->Add(countLabel, 0, 0, 0);
        field = new wxTextCtrl(this, id, "0", wxDefaultPosition, FromDIP(wxSize(22, -1)), 0, DigitsOnly());
        grid->Add(field, 0, 0, 0);
        grid->Add(NewLabel(this, m_texts->CountUnit()), 0, 0, 0);
        SetFieldLabel(countLabel->GetHandle(), field->GetHandle());
        m_featureGrid->Add(grid, 0, 0, 0);
    };
    addCount(m_texts->SafeCopy(), ID_SAFE_COPY, m_safeCopyText);
    addCount(m_texts->CopySnapshot(), ID_COPY_SNAPSHOT, m_copySnapshotText);
    m_mainSizer->Add(m_featureGrid, 0, 0, 0);
    m_mainSizer->Hide(kFeatureSpacerItem);
    m_mainSizer->Hide(kFeatureGridItem);

    // 24, 25: licence type.
    m_licenceTypeLabel = NewLabel(this, m_texts->AuthorizationType());
    m_mainSizer->Add(m_licenceTypeLabel, 0, wxALL, border);
    m_licenceTypeRadio = new wxRadioBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 2,
                                        m_licenceTypeNames, 0, wxRA_SPECIFY_COLS);
    m_licenceTypeRadio->SetSelection(0);
    m_mainSizer->Add(m_licenceTypeRadio, 0, wxBOTTOM, border);

    // 26, 27: "Copy to clipboard" and the language selector (G11).
    m_copyButton = new wxButton(this, ID_COPY, m_texts->CopyToClipboard());
    m_mainSizer->Add(m_copyButton, 0, wxALL, border);
    wxFlexGridSizer* languageGrid = NewGrid(4);
    m_languageCombo =
        new wxComboBox(this, ID_LANGUAGE, wxEmptyString, wxDefaultPosition, wxDefaultSize, 2, m_languageNames, 0);
    m_languageCombo->SetValue(m_languageNames[language == 0 ? 0 : 1]);
    m_languageCombo->SetEditable(false);
    languageGrid->Add(m_languageCombo, 0, wxALL, border);
    m_mainSizer->Add(languageGrid, 0, 0, 0);

    // Accessible names: every other field is named by the static text before it; the reply
    // address, which only has a hint, by its hint.
    const std::pair<wxWindow*, wxWindow*> labelledFields[] = {
        {m_machineCodeLabel, m_machineCodeText},     {m_userNameLabel, m_userNameText},
        {m_resellerLabel, m_resellerText},           {m_panelsLabel, m_panelsText},
        {m_offlinePanelsLabel, m_offlinePanelsText}, {m_versionLabel, m_versionText},
        {m_purePrinterLabel, m_purePrinterText},     {m_cardReadersLabel, m_cardReadersText},
        {m_nodeServersLabel, m_nodeServersText},     {m_remoteNodesLabel, m_remoteNodesText},
        {m_featuresLabel, m_featuresText},
    };
    for (const auto& [label, field] : labelledFields)
        SetFieldLabel(label->GetHandle(), field->GetHandle());
    SetFieldName(m_mailAddressText->GetHandle(), ToU16(m_texts->MailAddressHint()));
    SetFieldName(m_languageCombo->GetHandle(), kLanguageSelectorName);

    SetSizer(m_mainSizer);
    Layout();
    Centre(wxBOTH);

    wxCommandEvent none(wxEVT_NULL, 0);
    ApplyDefaultFeatures(none);
}

MyFrame::~MyFrame() = default;

void MyFrame::OnFeatureChange(wxCommandEvent&)
{
    // Text events can arrive while the form is still being built; the summary is rebuilt once
    // everything exists.
    if (m_featuresText == nullptr || m_safeCopyText == nullptr || m_copySnapshotText == nullptr)
        return;
    std::vector<wxString> checked;
    for (wxCheckBox* MyFrame::*member : s_featureChecks) {
        wxCheckBox* check = this->*member;
        if (check->GetValue())
            checked.push_back(check->GetLabel());
    }
    const std::vector<FeatureCount> counts = {
        {m_texts->SafeCopy(), m_safeCopyText->GetValue()},
        {m_texts->CopySnapshot(), m_copySnapshotText->GetValue()},
    };
    m_featuresText->SetValue(BuildFeaturesSummary(checked, counts, m_texts->CountUnit()));
}

void MyFrame::ApplyDefaultFeatures(wxCommandEvent& event)
{
    const auto& features = FeatureTable();
    for (size_t i = 0; i < kFeatureCount; ++i)
        (this->*s_featureChecks[i])->SetValue(features[i].onByDefault);
    m_safeCopyText->SetValue("0");
    m_copySnapshotText->SetValue("0");
    OnFeatureChange(event);
}

void MyFrame::OnToggleFeatures(wxCommandEvent&)
{
    const wxSize size = GetClientSize();
    const int w = size.GetWidth();
    const int h = size.GetHeight();
    const int area = FromDIP(kFeatureAreaHeight);
    if (!m_featuresShown) {
        m_mainSizer->Show(kFeatureSpacerItem, true);
        m_mainSizer->Show(kFeatureGridItem, true);
        SetMaxClientSize(wxSize(w, h + area));
        SetMinClientSize(wxSize(w, h + area));
        SetClientSize(wxSize(w, h + area));
        // The window grows downwards from where it was centred: at 150 % on a 1080-pixel laptop
        // screen that carries the bottom rows below the taskbar.
        MoveIntoWorkArea(this);
    } else {
        m_mainSizer->Hide(kFeatureSpacerItem);
        m_mainSizer->Hide(kFeatureGridItem);
        SetMaxClientSize(wxSize(w, h));
        SetMinClientSize(wxSize(w, h - area));
        SetClientSize(wxSize(w, h - area));
    }
    // The resize has laid the form out anew, moving the rows below the feature area. Under Wine
    // the licence-type box, moved down, repaints only pieces of its frame; every control painting
    // itself once more in its new place draws it whole.
    Refresh();
    m_featuresShown = !m_featuresShown;
}

RequestForm MyFrame::ReadForm() const
{
    RequestForm form;
    form.product = m_productRadio->GetSelection();
    form.licenceType = m_licenceTypeRadio->GetSelection();
    form.userName = m_userNameText->GetValue();
    form.reseller = m_resellerText->GetValue();
    form.version = m_versionText->GetValue();
    form.purePrinter = m_purePrinterText->GetValue();
    form.liveHp = m_liveHpText->GetValue();
    form.sharp = m_sharpText->GetValue();
    form.kyocera = m_kyoceraText->GetValue();
    form.toshiba = m_toshibaText->GetValue();
    form.km = m_kmText->GetValue();
    form.lexmark = m_lexmarkText->GetValue();
    form.complexHp = m_complexHpText->GetValue();
    form.xerox = m_xeroxText->GetValue();
    form.riso = m_risoText->GetValue();
    form.aurora = m_auroraText->GetValue();
    form.panels = m_panelsText->GetValue();
    form.offlinePanels = m_offlinePanelsText->GetValue();
    form.cardReaders = m_cardReadersText->GetValue();
    form.nodeServers = m_nodeServersText->GetValue();
    form.remoteNodes = m_remoteNodesText->GetValue();
    form.features = m_featuresText->GetValue();
    form.machineCode = m_machineCodeText->GetValue();
    return form;
}

wxString MyFrame::ComposeRequest()
{
    MissingValue missing = MissingValue::None;
    const wxString request = ComposeCheckedRequest(ReadForm(), *m_texts, missing);
    if (missing != MissingValue::None)
        ShowMessage(MissingValueMessage(missing, *m_texts));
    return request;
}

void MyFrame::ShowOutcome(const wxString& text, bool closeRequested)
{
    ShowMessage(text);
    if (closeRequested)
        Close();
}

void MyFrame::OnCopy(wxCommandEvent&)
{
    const wxString request = ComposeRequest();
    if (request.empty())
        return;
    // Where the desktop runs a clipboard manager, the copy waits until it has taken the text (on
    // Linux, up to ten seconds), and the window is busy as during a send.
    const bool closeRequested = RunBusy(GetHandle(), [&] { CopyTextToClipboard(ToU16(request)); });
    ShowOutcome(m_texts->Copied(), closeRequested);
}

void MyFrame::OnSend(wxCommandEvent&)
{
    const wxString request = ComposeRequest();
    // The system's narrow conversion: an address that it cannot represent becomes empty and is
    // then refused like a missing one.
    const std::string address = NarrowReplyAddress(m_mailAddressText->GetValue());
    if (request.empty())
        return;
    if (!IsReplyAddressGiven(address)) {
        ShowMessage(m_texts->MailAddressRequired());
        return;
    }
    const wxString reseller = m_resellerText->GetValue();
    int result = -1;
    // The dialogue with the relay holds this thread: the window answers nothing until it ends.
    // Keys typed meanwhile are dropped rather than handed to the outcome's box, which Escape or
    // Return would close unseen; a close request meanwhile is kept for after the box.
    const bool closeRequested = RunBusy(GetHandle(), [&] {
        const wxBusyCursor busy;
        result = SendRequestMail(ToU16(request), ToU16(reseller), address);
    });
    ShowOutcome(result == 0 ? m_texts->RequestSent() : m_texts->SendError(), closeRequested);
}

void MyFrame::OnLanguage(wxCommandEvent&)
{
    if (m_replaced)
        return;
    m_replaced = true;
    // Every selection switches to the language this window does not have.
    const int language = m_language == 1 ? 0 : 1;
    const wxString title = TextCatalogue(language).Title();
    auto* frame = new MyFrame(title, wxPoint(50, 50), wxSize(525, 615), language);
    frame->Show();
    Hide();
    // Deferred: the window is deleted once the event loop is idle, after this handler returned.
    Destroy();
}
