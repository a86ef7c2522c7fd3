// The licence request text: always Simplified Chinese, whatever the window's language.
#pragma once

#include <vector>

#include <wx/string.h>

#include "text/text_catalogue.h"

// The form's values as the controls return them, untrimmed.
struct RequestForm {
    int product = 0;      // 0 or 1: selection of the product radio box
    int licenceType = 0;  // 0 = "Trial", 1 = "Standard"
    wxString userName;
    wxString reseller;
    wxString version;
    wxString purePrinter;
    wxString liveHp;
    wxString sharp, kyocera, toshiba, km, lexmark, complexHp, xerox, riso, aurora;
    wxString panels, offlinePanels, cardReaders, nodeServers, remoteNodes;
    wxString features;  // the features summary, in the window's language
    wxString machineCode;
};

// Whether `text` holds a control character (C0, tab and line feed included, DEL or C1), and the
// first one's code point. No field of the window can hold one, and in a request a line break
// would add lines of its own.
bool FindControlCharacter(const wxString& text, unsigned& code);

// The fixed labels of the request text's lines, which the composition writes and its reader
// reads, and the bracket that closes a field.
inline constexpr const wchar_t* kProductLabel = L"授权产品 【";
inline constexpr const wchar_t* kEditionLabel = L"版本 【";
inline constexpr const wchar_t* kLicenseeLabel = L"授权用户全称 【";
inline constexpr const wchar_t* kResellerLabel = L"代理商名称 【";
inline constexpr const wchar_t* kVersionLabel = L"授权版本 【";
inline constexpr const wchar_t* kComplexDevicesLabel = L"复合机数 ";
inline constexpr const wchar_t* kFeaturesLabel = L"选购功能列表 【";
inline constexpr const wchar_t* kMachineCodeLabel = L"机器码:";
inline constexpr const wchar_t* kClose = L"】";

// A count piece of the request text: the label written before the field's text and "】", and the
// field. The composition writes them and its reader reads them in the order of these tables.
struct CountPiece {
    const wchar_t* m_label;
    wxString RequestForm::*m_field;
};
// The lines before the complex-device line, each a line of its own: pure printers, live HP.
const std::vector<CountPiece>& CountLinesBeforeComplexDevices();
// The brand pieces of the complex-device line, one after the other after "复合机数 ".
const std::vector<CountPiece>& ComplexDevicePieces();
// The lines after it: panels, offline panels, card readers, node servers, remote nodes.
const std::vector<CountPiece>& CountLinesAfterComplexDevices();

// The first required value that is empty, in checking order.
enum class MissingValue { None, UserName, Reseller, Version, Features };
MissingValue FindMissingValue(const RequestForm& form);

// The validation message for a missing value, in the catalogue's language. Empty for None.
wxString MissingValueMessage(MissingValue missing, const TextCatalogue& texts);

// Every occurrence of `search` replaced by `replacement`, scanning left to right; an inserted
// replacement is never searched again, so replacing a text by itself terminates. An empty search
// text leaves the text as it is.
wxString ReplaceAll(const wxString& text, const wxString& search, const wxString& replacement);

// The features summary with every feature name, both count labels and the count unit of the
// window's language replaced by their Chinese texts, in feature-table order.
wxString TranslateFeatures(const wxString& summary, const TextCatalogue& window, const TextCatalogue& chinese);

// The request text. Lines end in a single line feed, with none after the last line. `chinese`
// must be a catalogue for Simplified Chinese; `window` is the window's own catalogue.
wxString ComposeRequestText(const RequestForm& form, const TextCatalogue& window, const TextCatalogue& chinese);

// The four checks, then the request text with a Chinese catalogue of its own: what a front end
// composes for the form as it stands. When a required value is empty, returns empty text and
// sets `missing` to the first of them (the front end tells the user with MissingValueMessage);
// otherwise sets it to None. `window` is the catalogue of the front end's language.
wxString ComposeCheckedRequest(const RequestForm& form, const TextCatalogue& window, MissingValue& missing);
