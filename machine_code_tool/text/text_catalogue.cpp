// The texts are written as wide literals; the source is UTF-8, and the compiler must read it so
// (GCC does by default, MSVC needs /utf-8, which text/CMakeLists.txt sets).
#include "text/text_catalogue.h"

#include <wx/debug.h>

#include "common/settings.h"

namespace {

// The support number is a UTF-8 build setting; it ends both "request has been sent" texts.
wxString SupportPhone()
{
    // The setting is converted again on each call. The constructor calls this twice, once per
    // language of the sent message, so every catalogue built repeats it, including the Chinese one
    // that each checked composition makes.
    return wxString::FromUTF8(settings::SupportPhone);
}

}  // namespace

// Each entry is a {Chinese, English} pair, indexed 0 and 1 like the language number, and both
// halves are filled whatever `language` is. The list follows declaration order, which is the order
// members are built. The Chinese entries of the feature names, count labels, unit, Professional,
// Trial and product names end up in the text ComposeRequestText writes. Changing one of them
// changes that text.
TextCatalogue::TextCatalogue(int language)
    : m_windowWidth{565, 700},
      m_language(language),
      m_fontSize{9, 9},
      m_fontFace{L"Microsoft YaHei UI", L"Segoe UI"},
      m_machineCode{L"机器码", L"Machine code"},
      m_authorizedProduct{L"授权产品", L"Authorized product"},
      m_authorizedUserName{L"授权用户全称*", L"Authorized user name*"},
      m_resellerName{L"代理商名称*", L"Reseller name*"},
      m_authorizedVersion{L"授权版本*", L"Authorized version*"},
      m_purePrinter{L"纯打印机数", L"Pure printer"},
      m_complexDeviceAuthorizations{L"复合机授权", L"Complex device authorizations"},
      m_livePrinters{L"在线打印机", L"Live printers"},
      m_hp{L"惠普", L"HP"},
      m_complexDevices{L"复合机数", L"Complex devices"},
      m_sharp{L"夏普", L"Sharp"},
      m_kyocera{L"京瓷", L"Kyocera"},
      m_toshiba{L"东芝", L"Toshiba"},
      m_km{L"柯美", L"KM"},
      m_lexmark{L"利盟", L"Lexmark"},
      m_xerox{L"施乐", L"Xerox"},
      m_riso{L"理想", L"Riso"},
      m_aurora{L"震旦", L"Aurora"},
      m_panel{L"屏幕插件", L"Panel"},
      m_panels{L"Panel数", L"panels"},
      m_offlinePanels{L"离线Panel数", L"offline panels"},
      m_cardReaders{L"刷卡器数量", L"Card readers"},
      m_nodeServers{L"节点服务器数量", L"Node servers"},
      m_remoteNodes{L"远程节点数量", L"Remote nodes"},
      m_optionalFeatures{L"选购功能列表*", L"Optional features*"},
      m_manualReview{L"人工审核", L"Manual review"},
      m_autoReview{L"智能审核", L"Auto review"},
      m_swipePrint{L"刷卡打印", L"Swipe print"},
      m_roamingPrint{L"漫游打印", L"Roaming print"},
      m_directedOutput{L"定向输出", L"Directed output"},
      m_eventNotification{L"事件提醒", L"Event notification"},
      m_forceRemark{L"强制标识", L"Force remark"},
      m_destroyManager{L"销毁管理", L"Destroy manager"},
      m_splitReport{L"分账报表", L"Split report"},
      m_universalPrint{L"万能打印", L"Universal print"},
      m_mobilePrint{L"移动打印", L"Mobile print"},
      m_livePrint{L"在线打印", L"Live print"},
      m_scanFaxSnapshots{L"扫描传真快照", L"Scan/Fax snapshots"},
      m_ocrResolve{L"OCR解析", L"OCR resolve"},
      m_quotaManager{L"配额管理", L"Quota manager"},
      m_deviceMonitor{L"设备监控", L"Device monitor"},
      m_highAvailability{L"高可用性", L"High availability"},
      m_contentArchive{L"内容留底", L"Content archive"},
      m_contentRetrieve{L"内容检索", L"Content retrieve"},
      m_unifiedDriver{L"统一驱动", L"Unified driver"},
      m_quickScan{L"快捷扫描", L"Quick scan"},
      m_pushPrint{L"推打印", L"Push print"},
      m_paidPrint{L"付费打印", L"Paid print"},
      m_customizedLogo{L"客制LOGO", L"Customized LOGO"},
      m_cloudProxy{L"云代理", L"Cloud proxy"},
      m_postPaid{L"后付费", L"Post paid"},
      m_prePaid{L"预付费", L"Pre paid"},
      m_externalAudit{L"外部审核", L"External audit"},
      m_bookBinding{L"装订整理", L"Book binding"},
      m_invisibleWatermark{L"隐形水印", L"Invisible watermark"},
      m_preventCopyWatermark{L"防复印水印", L"Prevent copy watermark"},
      m_cardWolution{L"一卡通整合", L"Card wolution"},
      m_domesticOsClient{L"国产OS客户端", L"domestic OS client"},
      m_safeCopy{L"安全复印", L"Safe copy"},
      m_copySnapshot{L"复印快照", L"Copy snapshot"},
      m_countUnit{L"台", L"."},
      m_authorizationType{L"授权类型", L"Authorization type"},
      m_copyToClipboard{L"复制到剪贴板", L"Copy to clipboard"},
      m_professional{L"专业版", L"Professional"},
      m_trial{L"试用授权", L"Trial"},
      m_standard{L"正式授权", L"Standard"},
      m_send{L"发送", L"Send"},
      m_productTolvarin{L"Velmira-云打印管理平台软件", L"Quorvane Tolvarin"},
      m_productMeskaron{L"Velmira - 打印安全监控与审计系统", L"Quorvane Meskaron"},
      m_mailAddressHint{L"请输入接收授权的邮箱", L"Your mail address to accept licence"},
      m_userRequired{L"授权用户全称为必填项", L"Authorized user is required"},
      m_resellerRequired{L"代理商名称为必填项", L"Reseller name is required"},
      m_versionRequired{L"授权版本为必填项", L"Authorized version is required"},
      m_featuresRequired{L"选购功能列表为必填项", L"Features are required"},
      m_sendError{L"无法发送", L"Send error"},
      m_mailAddressRequired{L"请输入邮件地址", L"Mail address is required"},
      m_copied{L"已复制到剪贴板", L"Copied"},
      m_requestSent{
          L"你的授权申请已发送,如果长时间未收到回复,请联系支持热线:" + SupportPhone(),
          L"Your request has been sent, if you do not get reply for a long time, please contact " + SupportPhone()},
      m_title{L"该机器码程序适用于3.0.0及以后版本", L"Machine Code Tool For Tolvarin 3.0.0 and later"}
{
    // Every accessor indexes its pair with m_language unchecked, so 0 or 1 is a precondition. This
    // check runs only where wxWidgets assertions are enabled, and only after all members are
    // built.
    wxASSERT_MSG(language == 0 || language == 1, "the language is 0 (Chinese) or 1 (English)");
}

int TextCatalogue::WindowWidth() const
{
    // 565 pixels for Chinese, 700 for English.
    return m_windowWidth[m_language];
}
int TextCatalogue::Language() const
{
    // The number the catalogue was built with: the one value stored once rather than as a pair,
    // and the index every other accessor uses.
    return m_language;
}
int TextCatalogue::FontSize() const
{
    // 9 points in both languages; the value is a pair only to match the other entries.
    return m_fontSize[m_language];
}
wxString TextCatalogue::FontFace() const
{
    // A face name only, "Microsoft YaHei UI" for Chinese and "Segoe UI" for English. Nothing here
    // checks that the face exists.
    return m_fontFace[m_language];
}

wxString TextCatalogue::MachineCode() const
{
    return m_machineCode[m_language];
}
wxString TextCatalogue::AuthorizedProduct() const
{
    return m_authorizedProduct[m_language];
}
wxString TextCatalogue::AuthorizedUserName() const
{
    return m_authorizedUserName[m_language];
}
wxString TextCatalogue::ResellerName() const
{
    return m_resellerName[m_language];
}
wxString TextCatalogue::AuthorizedVersion() const
{
    return m_authorizedVersion[m_language];
}
wxString TextCatalogue::PurePrinter() const
{
    // The request text writes its own literal labels for the count lines ("纯打印机数 【" and the rest),
    // not this entry. Changing this label therefore changes the window only.
    return m_purePrinter[m_language];
}
wxString TextCatalogue::ComplexDeviceAuthorizations() const
{
    return m_complexDeviceAuthorizations[m_language];
}
wxString TextCatalogue::LivePrinters() const
{
    return m_livePrinters[m_language];
}
wxString TextCatalogue::Hp() const
{
    // The brand entries, like this one, are window labels. The complex-device pieces of the
    // request text write literals such as "惠普【" instead.
    return m_hp[m_language];
}
wxString TextCatalogue::ComplexDevices() const
{
    return m_complexDevices[m_language];
}
wxString TextCatalogue::Sharp() const
{
    return m_sharp[m_language];
}
wxString TextCatalogue::Kyocera() const
{
    return m_kyocera[m_language];
}
wxString TextCatalogue::Toshiba() const
{
    return m_toshiba[m_language];
}
wxString TextCatalogue::Km() const
{
    return m_km[m_language];
}
wxString TextCatalogue::Lexmark() const
{
    return m_lexmark[m_language];
}
wxString TextCatalogue::Xerox() const
{
    return m_xerox[m_language];
}
wxString TextCatalogue::Riso() const
{
    return m_riso[m_language];
}
wxString TextCatalogue::Aurora() const
{
    return m_aurora[m_language];
}
wxString TextCatalogue::Panel() const
{
    return m_panel[m_language];
}
wxString TextCatalogue::Panels() const
{
    // The Chinese entry is "Panel数", while the request line is the literal "施乐Panel数【". The two
    // are kept separately.
    return m_panels[m_language];
}
wxString TextCatalogue::OfflinePanels() const
{
    return m_offlinePanels[m_language];
}
wxString TextCatalogue::CardReaders() const
{
    return m_cardReaders[m_language];
}
wxString TextCatalogue::NodeServers() const
{
    return m_nodeServers[m_language];
}
wxString TextCatalogue::RemoteNodes() const
{
    return m_remoteNodes[m_language];
}
wxString TextCatalogue::OptionalFeatures() const
{
    return m_optionalFeatures[m_language];
}
wxString TextCatalogue::ManualReview() const
{
    // The feature accessors are also reached through member-function pointers in the feature
    // table. TranslateFeatures calls each one on the window's catalogue and on the Chinese one and
    // swaps the first text for the second.
    return m_manualReview[m_language];
}
wxString TextCatalogue::AutoReview() const
{
    return m_autoReview[m_language];
}
wxString TextCatalogue::SwipePrint() const
{
    return m_swipePrint[m_language];
}
wxString TextCatalogue::RoamingPrint() const
{
    return m_roamingPrint[m_language];
}
wxString TextCatalogue::DirectedOutput() const
{
    return m_directedOutput[m_language];
}
wxString TextCatalogue::EventNotification() const
{
    return m_eventNotification[m_language];
}
wxString TextCatalogue::ForceRemark() const
{
    return m_forceRemark[m_language];
}
wxString TextCatalogue::DestroyManager() const
{
    return m_destroyManager[m_language];
}
wxString TextCatalogue::SplitReport() const
{
    return m_splitReport[m_language];
}
wxString TextCatalogue::UniversalPrint() const
{
    return m_universalPrint[m_language];
}
wxString TextCatalogue::MobilePrint() const
{
    return m_mobilePrint[m_language];
}
wxString TextCatalogue::LivePrint() const
{
    return m_livePrint[m_language];
}
wxString TextCatalogue::ScanFaxSnapshots() const
{
    return m_scanFaxSnapshots[m_language];
}
wxString TextCatalogue::OcrResolve() const
{
    return m_ocrResolve[m_language];
}
wxString TextCatalogue::QuotaManager() const
{
    return m_quotaManager[m_language];
}
wxString TextCatalogue::DeviceMonitor() const
{
    return m_deviceMonitor[m_language];
}
wxString TextCatalogue::HighAvailability() const
{
    return m_highAvailability[m_language];
}
wxString TextCatalogue::ContentArchive() const
{
    return m_contentArchive[m_language];
}
wxString TextCatalogue::ContentRetrieve() const
{
    return m_contentRetrieve[m_language];
}
wxString TextCatalogue::UnifiedDriver() const
{
    return m_unifiedDriver[m_language];
}
wxString TextCatalogue::QuickScan() const
{
    return m_quickScan[m_language];
}
wxString TextCatalogue::PushPrint() const
{
    return m_pushPrint[m_language];
}
wxString TextCatalogue::PaidPrint() const
{
    return m_paidPrint[m_language];
}
wxString TextCatalogue::CustomizedLogo() const
{
    return m_customizedLogo[m_language];
}
wxString TextCatalogue::CloudProxy() const
{
    return m_cloudProxy[m_language];
}
wxString TextCatalogue::PostPaid() const
{
    return m_postPaid[m_language];
}
wxString TextCatalogue::PrePaid() const
{
    return m_prePaid[m_language];
}
wxString TextCatalogue::ExternalAudit() const
{
    return m_externalAudit[m_language];
}
wxString TextCatalogue::BookBinding() const
{
    return m_bookBinding[m_language];
}
wxString TextCatalogue::InvisibleWatermark() const
{
    return m_invisibleWatermark[m_language];
}
wxString TextCatalogue::PreventCopyWatermark() const
{
    return m_preventCopyWatermark[m_language];
}
wxString TextCatalogue::CardWolution() const
{
    return m_cardWolution[m_language];
}
wxString TextCatalogue::DomesticOsClient() const
{
    return m_domesticOsClient[m_language];
}
wxString TextCatalogue::SafeCopy() const
{
    // TranslateFeatures replaces this label after all feature names, on the summary as already
    // translated.
    return m_safeCopy[m_language];
}
wxString TextCatalogue::CopySnapshot() const
{
    return m_copySnapshot[m_language];
}
wxString TextCatalogue::CountUnit() const
{
    // In an English window TranslateFeatures turns every "." of the summary into "台", so a count
    // written "3." becomes "3台". In a Chinese window "台" is replaced by itself.
    return m_countUnit[m_language];
}
wxString TextCatalogue::AuthorizationType() const
{
    return m_authorizationType[m_language];
}
wxString TextCatalogue::CopyToClipboard() const
{
    return m_copyToClipboard[m_language];
}
wxString TextCatalogue::Professional() const
{
    // ComposeRequestText always writes the Chinese entry on the edition line; no form value
    // chooses another.
    return m_professional[m_language];
}
wxString TextCatalogue::Trial() const
{
    // The Chinese entry goes in parentheses after the licensee when licenceType is 0.
    return m_trial[m_language];
}
wxString TextCatalogue::Standard() const
{
    return m_standard[m_language];
}
wxString TextCatalogue::Send() const
{
    return m_send[m_language];
}
wxString TextCatalogue::ProductTolvarin() const
{
    // Named for form product 0; ProductMeskaron covers every other product value in the request
    // text.
    return m_productTolvarin[m_language];
}
wxString TextCatalogue::ProductMeskaron() const
{
    return m_productMeskaron[m_language];
}
wxString TextCatalogue::MailAddressHint() const
{
    return m_mailAddressHint[m_language];
}
wxString TextCatalogue::UserRequired() const
{
    // MissingValueMessage returns this text and the three that follow, in the order
    // FindMissingValue checks the form.
    return m_userRequired[m_language];
}
wxString TextCatalogue::ResellerRequired() const
{
    return m_resellerRequired[m_language];
}
wxString TextCatalogue::VersionRequired() const
{
    return m_versionRequired[m_language];
}
wxString TextCatalogue::FeaturesRequired() const
{
    return m_featuresRequired[m_language];
}
wxString TextCatalogue::SendError() const
{
    return m_sendError[m_language];
}
wxString TextCatalogue::MailAddressRequired() const
{
    return m_mailAddressRequired[m_language];
}
wxString TextCatalogue::Copied() const
{
    return m_copied[m_language];
}
wxString TextCatalogue::RequestSent() const
{
    // Both halves end with the support number, converted from the build setting when the catalogue
    // was built.
    return m_requestSent[m_language];
}
wxString TextCatalogue::Title() const
{
    // The Chinese and English titles name different things: a version note and a tool name.
    return m_title[m_language];
}
