#pragma once

#include <string>
#include <wx/app.h>

class OxaluneFrm;

/// The one main frame.
extern OxaluneFrm* MainFrame;

/// Start-up on the program directory, in order: it becomes the working directory, the settings
/// file "Oxalune.ini" in it is opened, the language is loaded or asked for, the base font size,
/// print data, "Data/" folder and command line (argv[1] .. argv[argc - 1], UTF-8) are set up,
/// and the main frame is created, sized, titled and shown. Returns the frame.
OxaluneFrm* StartApplication(const std::string& programDirectory, int argc,
                             const char* const* argv);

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
