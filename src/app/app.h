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

/// Called from a catch block of an exception that left an event handler: a failed allocation
/// is told to the user ("Not enough memory for this operation.", text 11081) and the program
/// goes on (true); any other exception is thrown on.
bool HandleMainLoopException();

class OxaluneFrmApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    /// See HandleMainLoopException.
    bool OnExceptionInMainLoop() override;
};
