#pragma once

#include "device/device_session.h"

class CSampleStore;
class OxaluneFrm;

/// What ties a view's device session to the main frame: the session's timers are the view's
/// wxTimers, its status lines go to the view's panel, a parse is asked for with a DataReadyEvent,
/// and the port's chunks reach the session through the frame's PortDataEvent handler, processed
/// synchronously on the receive thread.
class DeviceLink : public device::DeviceSessionHost, public PortEventSink {
public:
    DeviceLink(OxaluneFrm& frame, int view, CSampleStore& store);

    device::DeviceSession& Session() { return m_session; }

    // DeviceSessionHost
    void QueueParse() override;
    void StartTimer(device::DeviceTimer timer) override;
    void StopTimer(device::DeviceTimer timer) override;
    void ShowStatusLines(const std::vector<std::u16string>& lines) override;
    void ClearStatusLines() override;
    void ResetView(bool clearMessages) override;
    device::SaveOutcome SaveRecording(const CSampleStore& store) override;
    void OnWaitError() override;

    // PortEventSink: all run on the receive thread.
    void OnPortData(int32_t slotIndex, const uint8_t* data, int32_t count) override;
    bool HasRoom(int32_t slotIndex) override;
    void OnWaitError(int32_t slotIndex) override;

    /// After the port was closed: while recordings of the session are unsaved, tells the user
    /// why and offers to save them again; No, when confirmed, gives them up.
    void OfferToSaveAgain();
    /// The lines the view shows once the session has finished: the session's notices and what
    /// became of the recording (empty when there is nothing to tell).
    std::vector<std::u16string> TakeEndLines();

private:
    OxaluneFrm& m_frame;
    int m_view;
    std::vector<std::u16string> m_lostLines;
    // Last, so that it goes first: its port's thread calls back into the frame.
    device::DeviceSession m_session;
};
