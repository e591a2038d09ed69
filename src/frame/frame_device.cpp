// Device sessions of the frame's views: connecting, the receive events, the timers and the end
// of a session.
#include "frame/oxalune_frm.h"

void OxaluneFrm::BindDeviceEvents() {}

int OxaluneFrm::ConnectDevice(int, int, int) {
    return 0;
}

void OxaluneFrm::FinishDeviceSession(int view) {
    CloseSlotSession(view);
}

void OxaluneFrm::CloseSlotSession(int view) {
    if (view < 0 || view >= ViewCount)
        return;
    DeviceSlot& slot = Slot(view);
    slot.fileName.clear();
    if (slot.sessionState != kNoSession)
        SetSessionState(view, kNoSession);
}
