// Views and sessions: selecting a view, the session state, New Session / Close Session,
// More Info and the exit confirmation.
#include "frame/oxalune_frm.h"

#include "app/message_box.h"
#include "i18n/wx_text.h"

void OxaluneFrm::SelectView(int index) {
    // With one view, view 0 stays selected and every other index is refused.
    if (index != 0 || index >= ViewCount)
        return;
    m_selectedView = index;
}

void OxaluneFrm::OnSelectView(wxCommandEvent& event) {
    SelectView(event.GetId() - ID_SELECT1);
}

void OxaluneFrm::SetSessionState(int view, int state) {
    if (view < 0 || view >= ViewCount || m_slots[view].sessionState == state)
        return;
    DeviceSlot& slot = m_slots[view];
    slot.sessionState = state;
    slot.headerModified = false;
    UpdateSessionButton(view);
    slot.timeLength = 60;
    UpdateToolbar();
}

void OxaluneFrm::OnNewSession(wxCommandEvent&) {}

void OxaluneFrm::OnMoreInfo(wxCommandEvent&) {}

void OxaluneFrm::OnClose(wxCloseEvent& event) {
    int first = -1;
    for (int view = 0; view < ViewCount && first < 0; ++view)
        if (m_slots[view].sessionState != kNoSession)
            first = view;
    if (first >= 0) {
        if (ShowMessage(WxText(10038), WxText(10039), wxYES_NO | wxCENTRE) != wxYES) {
            event.Veto();
            return;
        }
        for (int view = first; view < ViewCount; ++view)
            if (m_slots[view].sessionState != kNoSession)
                CloseSlotSession(view);
    }
    Destroy();
}
