#pragma once

#include <string>
#include <wx/app.h>

class OxaluneFrm;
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

/// Registers the bundled dialog fonts (Wine's Tahoma) with the toolkit when they are installed.
void RegisterDialogFonts();

/// Creates SharedPrintData and SharedPageSetupData (idempotent).
void CreateSharedPrintData();
/// Deletes both, each only if present.
void DeleteSharedPrintData();

class OxaluneFrmApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};
