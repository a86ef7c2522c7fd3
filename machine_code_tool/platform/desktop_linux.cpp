#include "platform/desktop.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "common/wx_utf16.h"
#include "platform/locale_name.h"

int GetUiLanguageId()
{
    return LanguageIdFromLocaleName(MessagesLocaleName());
}

void CopyTextToClipboard(std::u16string text)
{
    wxClipboard* clipboard = wxTheClipboard;
    if (clipboard == nullptr || !clipboard->Open())
        return;
    // The clipboard takes ownership of the data object. Without Flush() the text stays available
    // to other programs for as long as this program runs, which is what the user needs.
    clipboard->SetData(new wxTextDataObject(FromU16(text)));
    clipboard->Close();
}
