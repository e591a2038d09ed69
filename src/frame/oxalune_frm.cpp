#include "frame/oxalune_frm.h"

OxaluneFrm::OxaluneFrm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame") {
    SetBackgroundColour(wxColour(160, 160, 160));
    CreateGUIControls();
}

OxaluneFrm::~OxaluneFrm() = default;

void OxaluneFrm::CreateGUIControls() {
    SetSize(8, 8, 600, 400);
    Centre();
}
