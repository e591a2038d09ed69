// The frame's "Standard Indices..." command.

#include "analysis/standard_indices.h"
#include "frame/oxalune_frm.h"
#include "report/standard_indices_dlg.h"
#include "ui/modal_dialog.h"

void OxaluneFrm::ShowStandardIndices() {
    DeviceSlot& slot = m_slots[m_selectedView];
    // Also reachable through a stale menu: a device session's store is not analysed yet.
    if (slot.sessionState != kFileSession)
        return;
    StandardIndicesDlg dialog(this, analysis::ComputeStandardFigures(*slot.store), slot.fileName,
                              slot.header.startTime);
    ShowModalDialog(dialog);
}
