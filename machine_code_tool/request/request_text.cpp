#include "request/request_text.h"

#include "request/count_field.h"
#include "request/feature_table.h"

MissingValue FindMissingValue(const RequestForm& form)
{
    if (form.userName.empty())
        return MissingValue::UserName;
    if (form.reseller.empty())
        return MissingValue::Reseller;
    if (form.version.empty())
        return MissingValue::Version;
    if (form.features.empty())
        return MissingValue::Features;
    return MissingValue::None;
}

wxString MissingValueMessage(MissingValue missing, const TextCatalogue& texts)
{
    switch (missing) {
    case MissingValue::UserName:
        return texts.UserRequired();
    case MissingValue::Reseller:
        return texts.ResellerRequired();
    case MissingValue::Version:
        return texts.VersionRequired();
    case MissingValue::Features:
        return texts.FeaturesRequired();
    case MissingValue::None:
        break;
    }
    return wxString();
}

wxString ReplaceAll(const wxString& text, const wxString& search, const wxString& replacement)
{
    wxString result = text;
    if (search.empty())
        return result;
    size_t position = 0;
    while ((position = result.find(search, position)) != wxString::npos) {
        result.replace(position, search.length(), replacement);
        position += replacement.length();
    }
    return result;
}

wxString TranslateFeatures(const wxString& summary, const TextCatalogue& window, const TextCatalogue& chinese)
{
    wxString text = summary;
    for (const Feature& feature : FeatureTable())
        text = ReplaceAll(text, (window.*feature.label)(), (chinese.*feature.label)());
    text = ReplaceAll(text, window.SafeCopy(), chinese.SafeCopy());
    text = ReplaceAll(text, window.CopySnapshot(), chinese.CopySnapshot());
    text = ReplaceAll(text, window.CountUnit(), chinese.CountUnit());
    return text;
}

namespace {

// Appends `before`, the field's text and "】" when the field's count is not zero.
void AppendCount(wxString& out, const wxChar* before, const wxString& field)
{
    if (!field.empty() && CountOf(field) != 0)
        out << before << field << L"】";
}

}  // namespace

wxString ComposeRequestText(const RequestForm& form, const TextCatalogue& window, const TextCatalogue& chinese)
{
    wxString out;
    out << L"授权产品 【" << (form.product == 0 ? chinese.ProductTolvarin() : chinese.ProductMeskaron());
    out << L"】\n版本 【" << chinese.Professional();
    out << L"】\n授权用户全称 【" << form.userName;
    if (form.licenceType == 0)
        out << L"(" << chinese.Trial() << L")";
    out << L"】\n代理商名称 【" << form.reseller;
    out << L"】\n授权版本 【" << form.version << L"】";

    AppendCount(out, L"\n纯打印机数 【", form.purePrinter);
    AppendCount(out, L"\n在线打印机 惠普【", form.liveHp);

    // The complex-device line is always present, even with no brand count after it.
    out << L"\n复合机数 ";
    AppendCount(out, L"夏普【", form.sharp);
    AppendCount(out, L"京瓷【", form.kyocera);
    AppendCount(out, L"东芝【", form.toshiba);
    AppendCount(out, L"柯美【", form.km);
    AppendCount(out, L"利盟【", form.lexmark);
    AppendCount(out, L"惠普【", form.complexHp);
    AppendCount(out, L"施乐【", form.xerox);
    AppendCount(out, L"理想【", form.riso);
    AppendCount(out, L"震旦【", form.aurora);

    AppendCount(out, L"\n施乐Panel数【", form.panels);
    AppendCount(out, L"\n施乐离线Panel数【", form.offlinePanels);
    AppendCount(out, L"\n刷卡器数量【", form.cardReaders);
    AppendCount(out, L"\n节点服务器数量【", form.nodeServers);
    AppendCount(out, L"\n远程节点数量【", form.remoteNodes);

    out << L"\n选购功能列表 【" << TranslateFeatures(form.features, window, chinese) << L"】\n\n";
    out << L"机器码:\n" << form.machineCode;
    return out;
}

wxString ComposeCheckedRequest(const RequestForm& form, const TextCatalogue& window, MissingValue& missing)
{
    missing = FindMissingValue(form);
    if (missing != MissingValue::None)
        return wxString();
    const TextCatalogue chinese(0);
    return ComposeRequestText(form, window, chinese);
}
