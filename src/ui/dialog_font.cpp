/*
 * Supplies the dialogs' one font: the Tahoma files are registered with the toolkit once per
 * process, the face is built at BaseFontPointSize, and it is set on a dialog.
 */
#include "ui/dialog_font.h"

#include <wx/filename.h>
#include <wx/font.h>
#include <wx/window.h>

int BaseFontPointSize = 9;

void RegisterDialogFonts() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* file :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        if (wxFileName::FileExists(file))
            wxFont::AddPrivateFont(file);
    }
}

wxFont DialogFont() {
    return wxFont(BaseFontPointSize, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                  false, "Tahoma");
}

void ApplyDialogFont(wxWindow& dialog) {
    const wxFont font = DialogFont();
    dialog.SetFont(font);
    // GetChildren lists direct children only, so nested controls keep their font.
    for (wxWindow* child : dialog.GetChildren())
        child->SetFont(font);
}
