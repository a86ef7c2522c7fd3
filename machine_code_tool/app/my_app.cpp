#include "app/my_app.h"

#include "text/ui_language.h"
#include "form/my_frame.h"
#include "platform/desktop.h"

namespace {

// The first window's title is this fixed English text in both languages; only a window made by
// the language switch takes its title from the catalogue.
const wchar_t* const kFirstWindowTitle = L"Machine Code Tool For Tolvarin 3.0.0 and later";

}  // namespace

bool MyApp::OnInit()
{
    PrepareDesktop();
    const int language = LanguageForUiLanguageId(GetUiLanguageId());
    auto* frame = new MyFrame(kFirstWindowTitle, wxPoint(50, 50), wxSize(525, 615), language);
    frame->Show();
    return true;
}
