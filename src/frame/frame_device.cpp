// Device sessions of the frame's views: connecting, the receive events, the timers and the end
// of a session.
#include "frame/oxalune_frm.h"

#include "app/message_box.h"
#include "i18n/wx_text.h"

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
    if (slot.sessionState == kFileSession) {
        if (slot.headerModified) {
            slot.headerModified = false;
            if (!recording::WriteBackHeader(std::filesystem::path(slot.fileName.utf8_string()),
                                            slot.header)) {
                // The edits would otherwise be lost without a word.
                ShowMessage("The person data could not be written to\n" + slot.fileName,
                            WxText(10103));
            }
        }
        slot.store->Clear();
        slot.display->Reset();
        slot.display->SetTimeOffset(0);
        RepaintView(view, true, true);
    }
    slot.header.Reset();
    slot.fileName.clear();
    if (slot.sessionState != kNoSession)
        SetSessionState(view, kNoSession);
}
