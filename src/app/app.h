#pragma once

#include <string>
#include <wx/app.h>

class OxaluneFrm;
class wxFont;
class wxPrintData;
class wxPageSetupDialogData;

/// Point size of the toolkit's normal GUI font, read at start-up; dialogs build their fonts
/// (face "Tahoma") at this size.
extern int BaseFontPointSize;
/// Process-wide print data (A4) and page setup data (15 mm margins), alive from start-up to exit.
extern wxPrintData* SharedPrintData;
extern wxPageSetupDialogData* SharedPageSetupData;
/// The one main frame.
extern OxaluneFrm* MainFrame;

/// The dialogs' font: face "Tahoma", swiss family, normal style and weight, BaseFontPointSize.
wxFont DialogFont();

/// Registers the bundled dialog fonts (Wine's Tahoma) with the toolkit when they are installed.
void RegisterDialogFonts();

/// Creates SharedPrintData and SharedPageSetupData (idempotent).
void CreateSharedPrintData();
/// Deletes both, each only if present.
void DeleteSharedPrintData();

/// Start-up on the program directory, in order: it becomes the working directory, the settings
/// file "Oxalune.ini" in it is opened, the language is loaded or asked for, the base font size,
/// print data, "Data/" folder and command line (argv[1] .. argv[argc - 1], UTF-8) are set up,
/// and the main frame is created, sized, titled and shown. Returns the frame.
OxaluneFrm* StartApplication(const std::string& programDirectory, int argc,
                             const char* const* argv);

class OxaluneFrmApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};
