// Every user-visible text of the tool, in Simplified Chinese and in English, with the layout values
// that differ by language. A plain value: built for one language, never changed afterwards. Both
// languages are stored; the language only selects what the accessors answer.
#pragma once

#include <wx/string.h>

class TextCatalogue {
public:
    // language: 0 = Simplified Chinese, 1 = English; no other value is ever passed.
    explicit TextCatalogue(int language);

    int WindowWidth() const;  // client width of the main window in pixels
    int Language() const;     // the language the catalogue was built for
    int FontSize() const;     // point size of the window font
    wxString FontFace() const;

    // Each text accessor returns a copy of the entry in the catalogue's language; the caller owns it.

    // Form labels.
    wxString MachineCode() const;
    wxString AuthorizedProduct() const;
    wxString AuthorizedUserName() const;
    wxString ResellerName() const;
    wxString AuthorizedVersion() const;
    wxString PurePrinter() const;
    wxString ComplexDeviceAuthorizations() const;
    wxString LivePrinters() const;
    wxString Hp() const;
    wxString ComplexDevices() const;
    wxString Sharp() const;
    wxString Kyocera() const;
    wxString Toshiba() const;
    wxString Km() const;
    wxString Lexmark() const;
    wxString Xerox() const;
    wxString Riso() const;
    wxString Aurora() const;
    wxString Panel() const;
    wxString Panels() const;
    wxString OfflinePanels() const;
    wxString CardReaders() const;
    wxString NodeServers() const;
    wxString RemoteNodes() const;
    wxString OptionalFeatures() const;

    // The 33 optional features, in checkbox identifier order. Their Chinese texts are also the
    // feature names of the request text.
    wxString ManualReview() const;
    wxString AutoReview() const;
    wxString SwipePrint() const;
    wxString RoamingPrint() const;
    wxString DirectedOutput() const;
    wxString EventNotification() const;
    wxString ForceRemark() const;
    wxString DestroyManager() const;
    wxString SplitReport() const;
    wxString UniversalPrint() const;
    wxString MobilePrint() const;
    wxString LivePrint() const;
    wxString ScanFaxSnapshots() const;
    wxString OcrResolve() const;
    wxString QuotaManager() const;
    wxString DeviceMonitor() const;
    wxString HighAvailability() const;
    wxString ContentArchive() const;
    wxString ContentRetrieve() const;
    wxString UnifiedDriver() const;
    wxString QuickScan() const;
    wxString PushPrint() const;
    wxString PaidPrint() const;
    wxString CustomizedLogo() const;
    wxString CloudProxy() const;
    wxString PostPaid() const;
    wxString PrePaid() const;
    wxString ExternalAudit() const;
    wxString BookBinding() const;
    wxString InvisibleWatermark() const;
    wxString PreventCopyWatermark() const;
    wxString CardWolution() const;
    wxString DomesticOsClient() const;

    // The two feature counts and the unit written after them.
    wxString SafeCopy() const;
    wxString CopySnapshot() const;
    wxString CountUnit() const;

    // Licence type, buttons, and the request text's edition word.
    wxString AuthorizationType() const;
    wxString CopyToClipboard() const;
    wxString Professional() const;
    wxString Trial() const;
    wxString Standard() const;
    wxString Send() const;

    // The two products of the product choice.
    wxString ProductTolvarin() const;
    wxString ProductMeskaron() const;

    // Hint of the empty mail address field.
    wxString MailAddressHint() const;

    // Message box texts. RequestSent ends with the build's support telephone number.
    wxString UserRequired() const;
    wxString ResellerRequired() const;
    wxString VersionRequired() const;
    wxString FeaturesRequired() const;
    wxString SendError() const;
    wxString MailAddressRequired() const;
    wxString Copied() const;
    wxString RequestSent() const;

    // Title of a window that the language switch creates.
    wxString Title() const;

private:
    // Every item but the language is indexed by the language.
    int m_windowWidth[2];
    int m_language;
    int m_fontSize[2];
    wxString m_fontFace[2];

    wxString m_machineCode[2];
    wxString m_authorizedProduct[2];
    wxString m_authorizedUserName[2];
    wxString m_resellerName[2];
    wxString m_authorizedVersion[2];
    wxString m_purePrinter[2];
    wxString m_complexDeviceAuthorizations[2];
    wxString m_livePrinters[2];
    wxString m_hp[2];
    wxString m_complexDevices[2];
    wxString m_sharp[2];
    wxString m_kyocera[2];
    wxString m_toshiba[2];
    wxString m_km[2];
    wxString m_lexmark[2];
    wxString m_xerox[2];
    wxString m_riso[2];
    wxString m_aurora[2];
    wxString m_panel[2];
    wxString m_panels[2];
    wxString m_offlinePanels[2];
    wxString m_cardReaders[2];
    wxString m_nodeServers[2];
    wxString m_remoteNodes[2];
    wxString m_optionalFeatures[2];

    wxString m_manualReview[2];
    wxString m_autoReview[2];
    wxString m_swipePrint[2];
    wxString m_roamingPrint[2];
    wxString m_directedOutput[2];
    wxString m_eventNotification[2];
    wxString m_forceRemark[2];
    wxString m_destroyManager[2];
    wxString m_splitReport[2];
    wxString m_universalPrint[2];
    wxString m_mobilePrint[2];
    wxString m_livePrint[2];
    wxString m_scanFaxSnapshots[2];
    wxString m_ocrResolve[2];
    wxString m_quotaManager[2];
    wxString m_deviceMonitor[2];
    wxString m_highAvailability[2];
    wxString m_contentArchive[2];
    wxString m_contentRetrieve[2];
    wxString m_unifiedDriver[2];
    wxString m_quickScan[2];
    wxString m_pushPrint[2];
    wxString m_paidPrint[2];
    wxString m_customizedLogo[2];
    wxString m_cloudProxy[2];
    wxString m_postPaid[2];
    wxString m_prePaid[2];
    wxString m_externalAudit[2];
    wxString m_bookBinding[2];
    wxString m_invisibleWatermark[2];
    wxString m_preventCopyWatermark[2];
    wxString m_cardWolution[2];
    wxString m_domesticOsClient[2];

    wxString m_safeCopy[2];
    wxString m_copySnapshot[2];
    wxString m_countUnit[2];

    wxString m_authorizationType[2];
    wxString m_copyToClipboard[2];
    wxString m_professional[2];
    wxString m_trial[2];
    wxString m_standard[2];
    wxString m_send[2];

    wxString m_productTolvarin[2];
    wxString m_productMeskaron[2];

    wxString m_mailAddressHint[2];

    wxString m_userRequired[2];
    wxString m_resellerRequired[2];
    wxString m_versionRequired[2];
    wxString m_featuresRequired[2];
    wxString m_sendError[2];
    wxString m_mailAddressRequired[2];
    wxString m_copied[2];
    wxString m_requestSent[2];

    wxString m_title[2];
};
