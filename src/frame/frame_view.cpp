// The view: time scale, paging, painting, texts and the mouse.
#include "frame/oxalune_frm.h"

#include "frame/time_scale.h"

void OxaluneFrm::PaintView(wxDC&, int, bool, bool) {}

void OxaluneFrm::UpdateViewTexts() {}

wxString OxaluneFrm::PersonName(const DeviceSlot&) const {
    return wxString();
}

void OxaluneFrm::SetTimeLength(int) {}

void OxaluneFrm::MoveTrend(int) {}

void OxaluneFrm::OnTimeScale(wxCommandEvent& event) {
    switch (event.GetId()) {
    case ID_MINUTE:
        SetTimeLength(60);
        break;
    case ID_TENMINUTES:
        SetTimeLength(600);
        break;
    case ID_HOUR:
        SetTimeLength(3600);
        break;
    default:
        break;
    }
}

void OxaluneFrm::OnManualLength(wxCommandEvent&) {}

void OxaluneFrm::OnMove(wxCommandEvent& event) {
    static const int directions[] = {-2, -1, 1, 2};
    MoveTrend(directions[event.GetId() - ID_LEFTPAGE]);
}

void OxaluneFrm::OnOptions(wxCommandEvent&) {}

bool OxaluneFrm::RunLanguageDialog() {
    return false;
}

void OxaluneFrm::RunDataConverter() {}
