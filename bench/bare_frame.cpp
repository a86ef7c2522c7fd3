// The baseline of the start-up comparison: the same toolkit, built with the same flags, opening
// one empty frame at the tool's position and size. What the tool takes beyond this is the cost of
// its own start-up (catalogue, controls, machine code, mail-server probe).
#include <wx/app.h>
#include <wx/frame.h>

class BareApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare frame", wxPoint(50, 50), wxSize(525, 615));
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
