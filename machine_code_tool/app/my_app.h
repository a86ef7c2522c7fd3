#pragma once

#include <wx/app.h>

// The application object. It reads no command line: OnInit deliberately does not call the base
// class, whose command-line parsing would.
class MyApp : public wxApp {
public:
    bool OnInit() override;
};
