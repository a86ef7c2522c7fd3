// Pins every catalogue entry in both languages. These texts are the product's own: a change to any
// of them is a change to the product, so each one is written out here again, apart from the
// catalogue's own source, and as UTF-8 bytes where the catalogue has wide literals.
#include <gtest/gtest.h>

#include <string>

#include "common/settings.h"
#include "text/text_catalogue.h"

namespace {

// These are the language indices the TextCatalogue constructor takes, and Language() returns the
// same number.
constexpr int kChinese = 0;
constexpr int kEnglish = 1;

// One row per catalogue entry. `text` points to the const member that returns the entry, so each
// row calls the catalogue itself, and `chinese` holds the expected UTF-8 bytes.
struct Entry {
    const char* name;
    wxString (TextCatalogue::*text)() const;
    std::string chinese;  // UTF-8
    std::string english;
};

// ENTRY stringizes the name for failure messages and takes the member of the same name. A row
// whose name matches no member therefore fails to compile.
#define ENTRY(name, chinese, english)                 \
    {                                                 \
#name, &TextCatalogue::name, chinese, english \
    }

// In declared order. Every comma, colon and hyphen inside the Chinese texts is ASCII.
const Entry kEntries[] = {
    ENTRY(MachineCode, "机器码", "Machine code"),
    ENTRY(AuthorizedProduct, "授权产品", "Authorized product"),
    ENTRY(AuthorizedUserName, "授权用户全称*", "Authorized user name*"),
    ENTRY(ResellerName, "代理商名称*", "Reseller name*"),
    ENTRY(AuthorizedVersion, "授权版本*", "Authorized version*"),
    ENTRY(PurePrinter, "纯打印机数", "Pure printer"),
    ENTRY(ComplexDeviceAuthorizations, "复合机授权", "Complex device authorizations"),
    ENTRY(LivePrinters, "在线打印机", "Live printers"),
    ENTRY(Hp, "惠普", "HP"),
    ENTRY(ComplexDevices, "复合机数", "Complex devices"),
    ENTRY(Sharp, "夏普", "Sharp"),
    ENTRY(Kyocera, "京瓷", "Kyocera"),
    ENTRY(Toshiba, "东芝", "Toshiba"),
    ENTRY(Km, "柯美", "KM"),
    ENTRY(Lexmark, "利盟", "Lexmark"),
    ENTRY(Xerox, "施乐", "Xerox"),
    ENTRY(Riso, "理想", "Riso"),
    ENTRY(Aurora, "震旦", "Aurora"),
    ENTRY(Panel, "屏幕插件", "Panel"),
    ENTRY(Panels, "Panel数", "panels"),
    ENTRY(OfflinePanels, "离线Panel数", "offline panels"),
    ENTRY(CardReaders, "刷卡器数量", "Card readers"),
    ENTRY(NodeServers, "节点服务器数量", "Node servers"),
    ENTRY(RemoteNodes, "远程节点数量", "Remote nodes"),
    ENTRY(OptionalFeatures, "选购功能列表*", "Optional features*"),
    ENTRY(ManualReview, "人工审核", "Manual review"),
    ENTRY(AutoReview, "智能审核", "Auto review"),
    ENTRY(SwipePrint, "刷卡打印", "Swipe print"),
    ENTRY(RoamingPrint, "漫游打印", "Roaming print"),
    ENTRY(DirectedOutput, "定向输出", "Directed output"),
    ENTRY(EventNotification, "事件提醒", "Event notification"),
    ENTRY(ForceRemark, "强制标识", "Force remark"),
    ENTRY(DestroyManager, "销毁管理", "Destroy manager"),
    ENTRY(SplitReport, "分账报表", "Split report"),
    ENTRY(UniversalPrint, "万能打印", "Universal print"),
    ENTRY(MobilePrint, "移动打印", "Mobile print"),
    ENTRY(LivePrint, "在线打印", "Live print"),
    ENTRY(ScanFaxSnapshots, "扫描传真快照", "Scan/Fax snapshots"),
    ENTRY(OcrResolve, "OCR解析", "OCR resolve"),
    ENTRY(QuotaManager, "配额管理", "Quota manager"),
    ENTRY(DeviceMonitor, "设备监控", "Device monitor"),
    ENTRY(HighAvailability, "高可用性", "High availability"),
    ENTRY(ContentArchive, "内容留底", "Content archive"),
    ENTRY(ContentRetrieve, "内容检索", "Content retrieve"),
    ENTRY(UnifiedDriver, "统一驱动", "Unified driver"),
    ENTRY(QuickScan, "快捷扫描", "Quick scan"),
    ENTRY(PushPrint, "推打印", "Push print"),
    ENTRY(PaidPrint, "付费打印", "Paid print"),
    ENTRY(CustomizedLogo, "客制LOGO", "Customized LOGO"),
    ENTRY(CloudProxy, "云代理", "Cloud proxy"),
    ENTRY(PostPaid, "后付费", "Post paid"),
    ENTRY(PrePaid, "预付费", "Pre paid"),
    ENTRY(ExternalAudit, "外部审核", "External audit"),
    ENTRY(BookBinding, "装订整理", "Book binding"),
    ENTRY(InvisibleWatermark, "隐形水印", "Invisible watermark"),
    ENTRY(PreventCopyWatermark, "防复印水印", "Prevent copy watermark"),
    ENTRY(CardWolution, "一卡通整合", "Card wolution"),
    ENTRY(DomesticOsClient, "国产OS客户端", "domestic OS client"),
    ENTRY(SafeCopy, "安全复印", "Safe copy"),
    ENTRY(CopySnapshot, "复印快照", "Copy snapshot"),
    ENTRY(CountUnit, "台", "."),
    ENTRY(AuthorizationType, "授权类型", "Authorization type"),
    ENTRY(CopyToClipboard, "复制到剪贴板", "Copy to clipboard"),
    ENTRY(Professional, "专业版", "Professional"),
    ENTRY(Trial, "试用授权", "Trial"),
    ENTRY(Standard, "正式授权", "Standard"),
    ENTRY(Send, "发送", "Send"),
    ENTRY(ProductTolvarin, "Velmira-云打印管理平台软件", "Quorvane Tolvarin"),
    ENTRY(ProductMeskaron, "Velmira - 打印安全监控与审计系统", "Quorvane Meskaron"),
    ENTRY(MailAddressHint, "请输入接收授权的邮箱", "Your mail address to accept licence"),
    ENTRY(UserRequired, "授权用户全称为必填项", "Authorized user is required"),
    ENTRY(ResellerRequired, "代理商名称为必填项", "Reseller name is required"),
    ENTRY(VersionRequired, "授权版本为必填项", "Authorized version is required"),
    ENTRY(FeaturesRequired, "选购功能列表为必填项", "Features are required"),
    ENTRY(SendError, "无法发送", "Send error"),
    ENTRY(MailAddressRequired, "请输入邮件地址", "Mail address is required"),
    ENTRY(Copied, "已复制到剪贴板", "Copied"),
    // Both end with the support number of the build, right after the colon / after one space.
    ENTRY(RequestSent, std::string("你的授权申请已发送,如果长时间未收到回复,请联系支持热线:") + settings::SupportPhone,
          std::string("Your request has been sent, if you do not get reply for a long time, please contact ") +
              settings::SupportPhone),
    ENTRY(Title, "该机器码程序适用于3.0.0及以后版本", "Machine Code Tool For Tolvarin 3.0.0 and later"),
};

#undef ENTRY

// This counts only this table's rows, so adding or removing a row means changing the number too. A
// catalogue entry with no row here goes unchecked.
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == 79, "the catalogue holds 79 texts");

// Builds the catalogue for one language and compares every entry in table order.
void ExpectEveryText(int language)
{
    // A fresh catalogue is built for each call, so the two languages never share one.
    const TextCatalogue catalogue(language);
    for (const Entry& entry : kEntries) {
        // Compared as UTF-8 so that a failure prints readable text.
        const std::string actual((catalogue.*entry.text)().utf8_str());
        // The expected value comes first; a mismatch names the entry and the language index.
        EXPECT_EQ(language == kChinese ? entry.chinese : entry.english, actual)
            << entry.name << " in language " << language;
    }
}

}  // namespace

// Layout depends on the language: width 565 for Chinese and 700 for English, font size 9 in both,
// and a face of its own for each.
TEST(TextCatalogue, ChineseLayoutValues)
{
    const TextCatalogue catalogue(kChinese);
    // The catalogue reports back the index it was built with.
    EXPECT_EQ(kChinese, catalogue.Language());
    EXPECT_EQ(565, catalogue.WindowWidth());
    EXPECT_EQ(9, catalogue.FontSize());
    // The face is converted to UTF-8 so a mismatch prints as text.
    EXPECT_EQ("Microsoft YaHei UI", std::string(catalogue.FontFace().utf8_str()));
}

TEST(TextCatalogue, EnglishLayoutValues)
{
    const TextCatalogue catalogue(kEnglish);
    EXPECT_EQ(kEnglish, catalogue.Language());
    EXPECT_EQ(700, catalogue.WindowWidth());
    EXPECT_EQ(9, catalogue.FontSize());
    EXPECT_EQ("Segoe UI", std::string(catalogue.FontFace().utf8_str()));
}

// Each language is a separate test, so each one passes or fails on its own.
TEST(TextCatalogue, EveryChineseText)
{
    ExpectEveryText(kChinese);
}

TEST(TextCatalogue, EveryEnglishText)
{
    ExpectEveryText(kEnglish);
}
