// The print button: report settings, preview and printing.
#include "frame/oxalune_frm.h"

void OxaluneFrm::OnPrint(wxCommandEvent&) {}
