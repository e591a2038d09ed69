#pragma once

#include <wx/frame.h>

/// The main window.
class OxaluneFrm : public wxFrame {
public:
    OxaluneFrm(wxWindow* parent, wxWindowID id = 1, const wxString& title = "Oxalune",
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN);
    ~OxaluneFrm() override;

private:
    void CreateGUIControls();
};
