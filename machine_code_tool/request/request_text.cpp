/*
 * Turns the form's values into the licence request text. ComposeCheckedRequest is the front end's
 * entry point: it runs FindMissingValue first and composes only when every required value is
 * present, using a Chinese catalogue of its own. ComposeRequestText writes the fixed labels, then
 * the count pieces from the three ordered tables, then the features summary translated by
 * TranslateFeatures.
 */
#include "request/request_text.h"

#include "common/byte_text.h"
#include "request/count_field.h"
#include "request/feature_table.h"

// The checks run in a fixed order and stop at the first empty value, so a form missing both the
// user name and the version reports only UserName. A value of spaces is not empty here.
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
    case MissingValue::UserName: return texts.UserRequired();
    case MissingValue::Reseller: return texts.ResellerRequired();
    case MissingValue::Version: return texts.VersionRequired();
    case MissingValue::Features: return texts.FeaturesRequired();
    case MissingValue::None: break;
    }
    return wxString();
}

// On true, `code` holds the first control character's code. On false, it holds the last
// character's code, or stays as passed for an empty text, so read it only after true.
bool FindControlCharacter(const wxString& text, unsigned& code)
{
    for (wxUniChar c : text) {
        code = static_cast<unsigned>(c.GetValue());
        if (IsControlCharacter(code))
            return true;
    }
    return false;
}

wxString ReplaceAll(const wxString& text, const wxString& search, const wxString& replacement)
{
    wxString result = text;
    // Without this return the loop would never end: an empty search matches at every position, and
    // adding an empty replacement's length leaves the position where it was.
    if (search.empty())
        return result;
    size_t position = 0;
    while ((position = result.find(search, position)) != wxString::npos) {
        result.replace(position, search.length(), replacement);
        // Skipping past the inserted text lets a replacement contain the search. Replacing "a" by
        // "aa" in "aa" matches at 0, then at 2, and gives "aaaa".
        position += replacement.length();
    }
    return result;
}

wxString TranslateFeatures(const wxString& summary, const TextCatalogue& window, const TextCatalogue& chinese)
{
    wxString text = summary;
    // The feature names go first, then the count labels and the unit, each over the whole summary.
    // In a Chinese window every replacement is by the same text.
    for (const Feature& feature : FeatureTable())
        text = ReplaceAll(text, (window.*feature.label)(), (chinese.*feature.label)());
    text = ReplaceAll(text, window.SafeCopy(), chinese.SafeCopy());
    text = ReplaceAll(text, window.CopySnapshot(), chinese.CopySnapshot());
    text = ReplaceAll(text, window.CountUnit(), chinese.CountUnit());
    return text;
}

const std::vector<CountPiece>& CountLinesBeforeComplexDevices()
{
    static const std::vector<CountPiece> pieces = {
        {L"纯打印机数 【", &RequestForm::purePrinter},
        {L"在线打印机 惠普【", &RequestForm::liveHp},
    };
    return pieces;
}

const std::vector<CountPiece>& ComplexDevicePieces()
{
    static const std::vector<CountPiece> pieces = {
        {L"夏普【", &RequestForm::sharp}, {L"京瓷【", &RequestForm::kyocera}, {L"东芝【", &RequestForm::toshiba},
        {L"柯美【", &RequestForm::km},    {L"利盟【", &RequestForm::lexmark}, {L"惠普【", &RequestForm::complexHp},
        {L"施乐【", &RequestForm::xerox}, {L"理想【", &RequestForm::riso},    {L"震旦【", &RequestForm::aurora},
    };
    return pieces;
}

const std::vector<CountPiece>& CountLinesAfterComplexDevices()
{
    static const std::vector<CountPiece> pieces = {
        {L"施乐Panel数【", &RequestForm::panels},       {L"施乐离线Panel数【", &RequestForm::offlinePanels},
        {L"刷卡器数量【", &RequestForm::cardReaders},   {L"节点服务器数量【", &RequestForm::nodeServers},
        {L"远程节点数量【", &RequestForm::remoteNodes},
    };
    return pieces;
}

namespace {

// Appends `before`, the field's text and "】" when the field's count is not zero.
void AppendCount(wxString& out, const wxString& before, const wxString& field)
{
    // The empty check comes first, so CountOf never sees an empty field. With sharp "2" and
    // kyocera "", the line carries 夏普【2】 alone.
    if (!field.empty() && CountOf(field) != 0)
        out << before << field << kClose;
}

}  // namespace

wxString ComposeRequestText(const RequestForm& form, const TextCatalogue& window, const TextCatalogue& chinese)
{
    wxString out;
    // Product 0 names Tolvarin; any other value names Meskaron.
    out << kProductLabel << (form.product == 0 ? chinese.ProductTolvarin() : chinese.ProductMeskaron());
    out << kClose << L"\n" << kEditionLabel << chinese.Professional();
    out << kClose << L"\n" << kLicenseeLabel << form.userName;
    // Only 0 marks a Trial: user "Acme" gives 授权用户全称 【Acme(试用授权)】. Any other value writes no
    // suffix.
    if (form.licenceType == 0)
        out << L"(" << chinese.Trial() << L")";
    out << kClose << L"\n" << kResellerLabel << form.reseller;
    out << kClose << L"\n" << kVersionLabel << form.version << kClose;

    for (const CountPiece& piece : CountLinesBeforeComplexDevices())
        AppendCount(out, wxString(L"\n") + piece.m_label, form.*piece.m_field);
    // The complex-device line is always present, even with no brand count after it.
    out << L"\n" << kComplexDevicesLabel;
    // Brand pieces carry no line feed, so they follow one another on the 复合机数 line.
    for (const CountPiece& piece : ComplexDevicePieces())
        AppendCount(out, piece.m_label, form.*piece.m_field);
    for (const CountPiece& piece : CountLinesAfterComplexDevices())
        AppendCount(out, wxString(L"\n") + piece.m_label, form.*piece.m_field);

    // The two line feeds make the blank line before the machine code label; the machine code goes
    // on the last line, with no line end after it.
    out << L"\n" << kFeaturesLabel << TranslateFeatures(form.features, window, chinese) << kClose << L"\n\n";
    out << kMachineCodeLabel << L"\n" << form.machineCode;
    return out;
}

wxString ComposeCheckedRequest(const RequestForm& form, const TextCatalogue& window, MissingValue& missing)
{
    missing = FindMissingValue(form);
    if (missing != MissingValue::None)
        return wxString();
    // Language 0 is Simplified Chinese, so the text is Chinese whatever `window` is.
    const TextCatalogue chinese(0);
    return ComposeRequestText(form, window, chinese);
}
