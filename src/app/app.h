#pragma once

#include <wx/app.h>

class OxaluneFrm;
namespace platform {
struct Layout;
}

/// The one main frame.
extern OxaluneFrm* MainFrame;

/// Start-up in a layout, in order: the layout becomes the run's, its working directory (the
/// program directory when portable) is entered, its settings file is opened, the language is
/// loaded or asked for, the base font size, print data, data folder (portable only; the
/// installed one is made on first use) and command line (argv[1] .. argv[argc - 1], UTF-8) are
/// set up, the main frame is created, sized, titled and shown, and a recording named on the
/// command line is opened. Returns the frame.
OxaluneFrm* StartApplication(const platform::Layout& layout, int argc, const char* const* argv);

class OxaluneFrmApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};
