// The request text and the features summary as pure functions of the form's values.
#include <gtest/gtest.h>

#include "request/features_summary.h"
#include "request/request_text.h"
#include "text/text_catalogue.h"

namespace {

// Catalogues by language index: 0 gives the Chinese texts and 1 the English ones, the same indices
// the catalogue test pins.
const TextCatalogue kChinese(0);
const TextCatalogue kEnglish(1);

// The default features summary in each window language, each name followed by a semicolon, the
// last one too. Translating the English string must give exactly the Chinese one, or the second
// expectation of the exact-text test fails.
const wxString kDefaultsChinese = L"刷卡打印;漫游打印;分账报表;配额管理;设备监控;统一驱动;快捷扫描;";
const wxString kDefaultsEnglish =
    "Swipe print;Roaming print;Split report;Quota manager;Device monitor;Unified driver;Quick scan;";

// The example form: first product, "Trial", 5 pure printers, 2 Sharp, 3 card readers, the node
// servers' initial 1, the default features.
RequestForm ExampleForm(const wxString& features)
{
    // Product and licence type keep their defaults, which the expected text renders as the first
    // product and the trial suffix; the variations set each to 1 to reach the other value.
    RequestForm form;
    form.userName = "Example Co";
    form.reseller = "Example Reseller";
    form.version = "V3.0.0";
    form.purePrinter = "5";
    form.sharp = "2";
    form.cardReaders = "3";
    form.nodeServers = "1";
    form.features = features;
    // The composer copies this verbatim after the machine-code label, and nothing follows it.
    form.machineCode = "QkZFQkZCRkYwMDA5MDZFQXxQQzAxfA==";
    return form;
}

// Counts left empty in the example produce no line at all, so there is no live-printer, panel or
// remote-node line. The labels lack the catalogue's trailing asterisk, and the text ends right
// after the machine code, with no line feed.
const wxString kExampleRequest =
    L"授权产品 【Velmira-云打印管理平台软件】\n"
    L"版本 【专业版】\n"
    L"授权用户全称 【Example Co(试用授权)】\n"
    L"代理商名称 【Example Reseller】\n"
    L"授权版本 【V3.0.0】\n"
    L"纯打印机数 【5】\n"
    L"复合机数 夏普【2】\n"
    L"刷卡器数量【3】\n"
    L"节点服务器数量【1】\n"
    L"选购功能列表 【刷卡打印;漫游打印;分账报表;配额管理;设备监控;统一驱动;快捷扫描;】\n"
    L"\n"
    L"机器码:\n"
    L"QkZFQkZCRkYwMDA5MDZFQXxQQzAxfA==";

TEST(ComposeRequestText, ExampleIsExactInBothWindowLanguages)
{
    EXPECT_EQ(ComposeRequestText(ExampleForm(kDefaultsChinese), kChinese, kChinese), kExampleRequest);
    // Both calls pass Chinese as the last catalogue. From an English window the English summary
    // must come out translated, so both calls yield the same bytes.
    EXPECT_EQ(ComposeRequestText(ExampleForm(kDefaultsEnglish), kEnglish, kChinese), kExampleRequest);
}

// Each row changes the example form and names a piece of text that must (or must not) appear.
TEST(ComposeRequestText, FormVariations)
{
    // `change` is a captureless lambda stored as a function pointer; `present` false means
    // expectedPart must not occur anywhere. The count rows show a value kept as typed whenever its
    // leading number is nonzero, as with 0012, -2 and 4x. They also show it dropped when it reads
    // as 0, as 0, abc and 2147483648 do.
    const struct {
        const char* what;
        void (*change)(RequestForm&);
        const wchar_t* expectedPart;
        bool present;
    } cases[] = {
        {"Standard: nothing after the user name", [](RequestForm& f) { f.licenceType = 1; },
         L"\n授权用户全称 【Example Co】\n", true},
        {"second product", [](RequestForm& f) { f.product = 1; }, L"授权产品 【Velmira - 打印安全监控与审计系统】\n",
         true},
        {"a count of 0 gives no line", [](RequestForm& f) { f.purePrinter = "0"; }, L"纯打印机数", false},
        {"0012 is written as typed", [](RequestForm& f) { f.purePrinter = "0012"; }, L"\n纯打印机数 【0012】\n", true},
        {"a negative count is not zero", [](RequestForm& f) { f.cardReaders = "-2"; }, L"\n刷卡器数量【-2】\n", true},
        {"pasted text without a number gives no line", [](RequestForm& f) { f.cardReaders = "abc"; }, L"刷卡器数量",
         false},
        {"text after a leading number is kept", [](RequestForm& f) { f.remoteNodes = "4x"; }, L"\n远程节点数量【4x】\n",
         true},
        {"out of the 32-bit range reads as 0", [](RequestForm& f) { f.panels = "2147483648"; }, L"Panel数", false},
        {"complex-device line stands alone", [](RequestForm& f) { f.sharp.clear(); }, L"\n复合机数 \n刷卡器数量【3】",
         true},
        {"brand counts share one line, in order",
         [](RequestForm& f) {
             // These are assigned out of output order. The composer writes the brands in its own
             // fixed order on the one complex-devices line: sharp, kyocera, complexHp, aurora.
             f.aurora = "9";
             f.complexHp = "7";
             f.kyocera = "1";
         },
         L"\n复合机数 夏普【2】京瓷【1】惠普【7】震旦【9】\n", true},
        {"panels, live printers and remote nodes have lines of their own",
         [](RequestForm& f) {
             // Each of these gets a line of its own. The panel counts carry the 施乐 prefix, and
             // remote nodes come after node servers.
             f.liveHp = "6";
             f.panels = "2";
             f.offlinePanels = "1";
             f.remoteNodes = "8";
         },
         L"\n纯打印机数 【5】\n在线打印机 惠普【6】\n复合机数 夏普【2】\n施乐Panel数【2】\n施乐离线Panel数【1】\n"
         L"刷卡器数量【3】\n节点服务器数量【1】\n远程节点数量【8】\n选购功能列表",
         true},
        {"a user name of blanks is written as is", [](RequestForm& f) { f.userName = "  "; },
         L"\n授权用户全称 【  (试用授权)】\n", true},
        {"values are not escaped", [](RequestForm& f) { f.reseller = L"A】B"; }, L"\n代理商名称 【A】B】\n", true},
    };
    for (const auto& c : cases) {
        // Every row starts from a fresh example, so changes never accumulate across rows. A
        // failure prints the row, the piece sought and the whole text.
        RequestForm form = ExampleForm(kDefaultsChinese);
        c.change(form);
        const wxString text = ComposeRequestText(form, kChinese, kChinese);
        EXPECT_EQ(text.Contains(c.expectedPart), c.present)
            << c.what << "\nexpected " << (c.present ? "" : "no ") << wxString(c.expectedPart) << "\nin\n"
            << text;
    }
}

TEST(ComposeRequestText, EmptyMachineCodeEndsWithTheLabelAndALineFeed)
{
    RequestForm form = ExampleForm(kDefaultsChinese);
    // With no machine code the text still keeps the blank line and the label line, ending in one
    // line feed.
    form.machineCode.clear();
    EXPECT_TRUE(ComposeRequestText(form, kChinese, kChinese).EndsWith(L"】\n\n机器码:\n"));
}

// Translation works by replacing catalogue texts, not by parsing the summary. The count unit '.'
// therefore becomes 台 wherever it appears, even inside typed text, and an empty summary stays
// empty.
TEST(TranslateFeatures, EnglishSummaryBecomesChinese)
{
    const struct {
        const char* what;
        wxString summary;
        wxString expected;
    } cases[] = {
        {"names and count", "Swipe print;Safe copy2.;", L"刷卡打印;安全复印2台;"},
        {"every feature, both counts",
         "Manual review;Auto review;Swipe print;Roaming print;Directed output;Event notification;Force remark;"
         "Destroy manager;Split report;Universal print;Mobile print;Live print;Scan/Fax snapshots;OCR resolve;"
         "Quota manager;Device monitor;High availability;Content archive;Content retrieve;Unified driver;"
         "Quick scan;Push print;Paid print;Customized LOGO;Cloud proxy;Post paid;Pre paid;External audit;"
         "Book binding;Invisible watermark;Prevent copy watermark;Card wolution;domestic OS client;"
         "Safe copy1.;Copy snapshot007.;",
         L"人工审核;智能审核;刷卡打印;漫游打印;定向输出;事件提醒;强制标识;销毁管理;分账报表;万能打印;移动打印;"
         L"在线打印;扫描传真快照;OCR解析;配额管理;设备监控;高可用性;内容留底;内容检索;统一驱动;快捷扫描;推打印;"
         L"付费打印;客制LOGO;云代理;后付费;预付费;外部审核;装订整理;隐形水印;防复印水印;一卡通整合;国产OS客户端;"
         L"安全复印1台;复印快照007台;"},
        {"typed text: every full stop becomes the unit", "see v3.0. Quick scan", L"see v3台0台 快捷扫描"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateFeatures(c.summary, kEnglish, kChinese), c.expected) << c.what;
    // In a Chinese window every replacement leaves the summary as it is.
    EXPECT_EQ(TranslateFeatures(L"刷卡打印;安全复印3台;typed. text", kChinese, kChinese),
              L"刷卡打印;安全复印3台;typed. text");
}

// After each replacement the scan resumes past the inserted text, so a replacement that contains
// the search text cannot loop: aa with a→aa gives aaaa. Overlaps resolve leftmost, so aaa with
// aa→b gives ba.
TEST(ReplaceAll, ScansLeftToRightAndNeverRescansInsertedText)
{
    const struct {
        const char* what;
        wxString text, search, replacement, expected;
    } cases[] = {
        {"every occurrence", "a.b.c", ".", "-", "a-b-c"},
        {"replacement holds the search text", "aa", "a", "aa", "aaaa"},
        {"a text replaced by itself", "xyx", "x", "x", "xyx"},
        {"overlapping runs: left first", "aaa", "aa", "b", "ba"},
        {"no occurrence", "abc", "z", "y", "abc"},
        {"empty search text changes nothing", "abc", "", "y", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.expected) << c.what;
}

// Values are checked in the order user name, reseller, version, features, and only the first empty
// one is reported. A single blank already counts as filled, and so does a summary of just ';'.
TEST(FindMissingValue, OnlyTheFirstMissingValueInCheckingOrder)
{
    RequestForm form;  // everything empty
    EXPECT_EQ(FindMissingValue(form), MissingValue::UserName);
    form.userName = " ";
    EXPECT_EQ(FindMissingValue(form), MissingValue::Reseller);
    form.reseller = "R";
    EXPECT_EQ(FindMissingValue(form), MissingValue::Version);
    form.version = "V";
    EXPECT_EQ(FindMissingValue(form), MissingValue::Features);
    form.features = ";";
    EXPECT_EQ(FindMissingValue(form), MissingValue::None);
    EXPECT_EQ(MissingValueMessage(MissingValue::Reseller, kEnglish), "Reseller name is required");
    EXPECT_EQ(MissingValueMessage(MissingValue::Features, kChinese), L"选购功能列表为必填项");
}

// Checked labels come first, each followed by ';'. Then each count appears as label, count and
// unit plus ';', but only when it reads as 1 or more. It is written as typed, so 007 stays 007,
// while 0, empty, -1 and x9 leave nothing.
TEST(BuildFeaturesSummary, LabelsThenCountsOfOneOrMore)
{
    const struct {
        const char* what;
        std::vector<wxString> checked;
        wxString safeCopy, copySnapshot;
        const TextCatalogue* texts;
        wxString expected;
    } cases[] = {
        {"Chinese with one count", {L"刷卡打印"}, "3", "0", &kChinese, L"刷卡打印;安全复印3台;"},
        {"English with one count", {"Swipe print"}, "3", "", &kEnglish, "Swipe print;Safe copy3.;"},
        {"count written as typed", {}, "007", "2", &kEnglish, "Safe copy007.;Copy snapshot2.;"},
        {"nothing checked, counts 0 and empty", {}, "0", "", &kEnglish, ""},
        {"negative and non-numeric counts are left out", {"Quick scan"}, "-1", "x9", &kEnglish, "Quick scan;"},
    };
    for (const auto& c : cases) {
        // Labels and unit come from the row's own catalogue, so the English rows end each count
        // with '.'.
        const std::vector<FeatureCount> counts = {{c.texts->SafeCopy(), c.safeCopy},
                                                  {c.texts->CopySnapshot(), c.copySnapshot}};
        EXPECT_EQ(BuildFeaturesSummary(c.checked, counts, c.texts->CountUnit()), c.expected) << c.what;
    }
}

}  // namespace
