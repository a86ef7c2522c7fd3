// The tool's one window: the licence-request form.
#pragma once

#include <array>
#include <memory>

#include <wx/frame.h>

#include "request/feature_table.h"
#include "request/request_text.h"
#include "text/text_catalogue.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxFlexGridSizer;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

// Control identifiers that handlers or tests refer to.
enum {
    ID_COPY = 6000,
    ID_TOGGLE_FEATURES = 6001,
    ID_SAFE_COPY = kSafeCopyId,
    ID_COPY_SNAPSHOT = kCopySnapshotId,
    ID_LANGUAGE = 6032,
    ID_SEND = 6033,
    ID_PRODUCT = 6034,
};

// Positions of the collapsible feature area in the main grid: the empty label and the checkbox
// grid. The toggle shows and hides them by position, so the order of the main grid is fixed.
constexpr size_t kFeatureSpacerItem = 22;
constexpr size_t kFeatureGridItem = 23;
// Client height that the feature area adds when shown.
constexpr int kFeatureAreaHeight = 110;

class MyFrame : public wxFrame {
public:
    // Builds the complete form for `language` (0 Simplified Chinese, 1 English), computes the
    // machine code and probes the mail relay; returns the window not yet shown.
    MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size, int language);
    ~MyFrame() override;

    void OnFeatureChange(wxCommandEvent& event);
    void ApplyDefaultFeatures(wxCommandEvent& event);
    void OnToggleFeatures(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnSend(wxCommandEvent& event);
    void OnLanguage(wxCommandEvent& event);

    // The request text for the form as it stands, or an empty text once the user has been told
    // which required value is missing.
    wxString ComposeRequest();

private:
    RequestForm ReadForm() const;
    // Shows the outcome of an action that kept the window busy; then, when the user asked to close
    // the window meanwhile (platform/busy_window.h), closes it.
    void ShowOutcome(const wxString& text, bool closeRequested);
    // The feature checkboxes, in feature-table order.
    static const std::array<wxCheckBox * MyFrame::*, kFeatureCount> s_featureChecks;

    std::unique_ptr<TextCatalogue> m_texts;
    int m_language;
    bool m_featuresShown = false;
    // Set by the first language switch. A window is replaced at most once: wxMSW can deliver the
    // selector's selection event several times (keyboard choice in the open drop-down), and each
    // one would otherwise build another window before this one is gone.
    bool m_replaced = false;

    wxStaticText* m_machineCodeLabel = nullptr;
    wxTextCtrl* m_machineCodeText = nullptr;
    wxRadioBox* m_productRadio = nullptr;
    wxStaticText* m_productLabel = nullptr;
    wxStaticText* m_userNameLabel = nullptr;
    wxTextCtrl* m_userNameText = nullptr;
    wxStaticText* m_resellerLabel = nullptr;
    wxTextCtrl* m_resellerText = nullptr;
    wxStaticText* m_versionLabel = nullptr;
    wxTextCtrl* m_versionText = nullptr;
    wxStaticText* m_purePrinterLabel = nullptr;
    wxTextCtrl* m_purePrinterText = nullptr;
    wxStaticText* m_deviceLicencesLabel = nullptr;
    wxStaticText* m_livePrintersLabel = nullptr;
    wxStaticText* m_liveHpLabel = nullptr;
    wxTextCtrl* m_liveHpText = nullptr;
    wxStaticText* m_complexDevicesLabel = nullptr;
    wxStaticText* m_sharpLabel = nullptr;
    wxTextCtrl* m_sharpText = nullptr;
    wxStaticText* m_kyoceraLabel = nullptr;
    wxTextCtrl* m_kyoceraText = nullptr;
    wxStaticText* m_toshibaLabel = nullptr;
    wxTextCtrl* m_toshibaText = nullptr;
    wxStaticText* m_kmLabel = nullptr;
    wxTextCtrl* m_kmText = nullptr;
    wxStaticText* m_lexmarkLabel = nullptr;
    wxTextCtrl* m_lexmarkText = nullptr;
    wxStaticText* m_complexHpLabel = nullptr;
    wxTextCtrl* m_complexHpText = nullptr;
    wxStaticText* m_xeroxLabel = nullptr;
    wxTextCtrl* m_xeroxText = nullptr;
    wxStaticText* m_risoLabel = nullptr;
    wxTextCtrl* m_risoText = nullptr;
    wxStaticText* m_auroraLabel = nullptr;
    wxTextCtrl* m_auroraText = nullptr;
    wxStaticText* m_cardReadersLabel = nullptr;
    wxTextCtrl* m_cardReadersText = nullptr;
    wxStaticText* m_nodeServersLabel = nullptr;
    wxTextCtrl* m_nodeServersText = nullptr;
    wxStaticText* m_remoteNodesLabel = nullptr;
    wxTextCtrl* m_remoteNodesText = nullptr;
    wxStaticText* m_featuresLabel = nullptr;
    wxTextCtrl* m_featuresText = nullptr;
    wxRadioBox* m_licenceTypeRadio = nullptr;
    wxStaticText* m_licenceTypeLabel = nullptr;
    wxButton* m_copyButton = nullptr;
    wxButton* m_featuresButton = nullptr;
    wxStaticText* m_panelLabel = nullptr;
    wxStaticText* m_panelsLabel = nullptr;
    wxStaticText* m_offlinePanelsLabel = nullptr;
    wxTextCtrl* m_panelsText = nullptr;
    wxTextCtrl* m_offlinePanelsText = nullptr;
    wxString m_languageNames[2];
    wxString m_productNames[2];
    wxString m_licenceTypeNames[2];
    // The feature checkboxes, in feature-table order (identifiers 6003-6029, 6035-6040).
    wxCheckBox* m_manualReviewCheck = nullptr;
    wxCheckBox* m_autoReviewCheck = nullptr;
    wxCheckBox* m_swipePrintCheck = nullptr;
    wxCheckBox* m_roamingPrintCheck = nullptr;
    wxCheckBox* m_directedOutputCheck = nullptr;
    wxCheckBox* m_eventNotificationCheck = nullptr;
    wxCheckBox* m_forceRemarkCheck = nullptr;
    wxCheckBox* m_destroyManagerCheck = nullptr;
    wxCheckBox* m_splitReportCheck = nullptr;
    wxCheckBox* m_universalPrintCheck = nullptr;
    wxCheckBox* m_mobilePrintCheck = nullptr;
    wxCheckBox* m_livePrintCheck = nullptr;
    wxCheckBox* m_scanFaxSnapshotsCheck = nullptr;
    wxCheckBox* m_ocrResolveCheck = nullptr;
    wxCheckBox* m_quotaManagerCheck = nullptr;
    wxCheckBox* m_deviceMonitorCheck = nullptr;
    wxCheckBox* m_highAvailabilityCheck = nullptr;
    wxCheckBox* m_contentArchiveCheck = nullptr;
    wxCheckBox* m_contentRetrieveCheck = nullptr;
    wxCheckBox* m_unifiedDriverCheck = nullptr;
    wxCheckBox* m_quickScanCheck = nullptr;
    wxCheckBox* m_pushPrintCheck = nullptr;
    wxCheckBox* m_paidPrintCheck = nullptr;
    wxCheckBox* m_customizedLogoCheck = nullptr;
    wxCheckBox* m_cloudProxyCheck = nullptr;
    wxCheckBox* m_postPaidCheck = nullptr;
    wxCheckBox* m_prePaidCheck = nullptr;
    wxCheckBox* m_externalAuditCheck = nullptr;
    wxCheckBox* m_bookBindingCheck = nullptr;
    wxCheckBox* m_invisibleWatermarkCheck = nullptr;
    wxCheckBox* m_preventCopyWatermarkCheck = nullptr;
    wxCheckBox* m_cardWolutionCheck = nullptr;
    wxCheckBox* m_domesticOsClientCheck = nullptr;
    wxTextCtrl* m_safeCopyText = nullptr;
    wxTextCtrl* m_copySnapshotText = nullptr;
    wxTextCtrl* m_mailAddressText = nullptr;
    wxStaticText* m_featuresSpacer = nullptr;
    wxFlexGridSizer* m_mainSizer = nullptr;
    wxFlexGridSizer* m_featureGrid = nullptr;
    wxComboBox* m_languageCombo = nullptr;

    wxDECLARE_EVENT_TABLE();
};
