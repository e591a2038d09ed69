// Device sessions of the frame's views: connecting, the receive events, the timers and the end
// of a session. The protocol and session logic is DeviceSession's; this file wires it to the
// frame's events, timers and panel.
#include "frame/oxalune_frm.h"

#include "device/device_texts.h"
#include "i18n/texts.h"
#include "i18n/wx_text.h"
#include "platform/layout.h"
#include "text/utf16.h"
#include "ui/message_box.h"

#include <filesystem>

wxDEFINE_EVENT(PortDataEvent, wxCommandEvent);
wxDEFINE_EVENT(DataReadyEvent, wxCommandEvent);

namespace {

/// Index into DeviceSlot::timers (ids view + 1, + 2, + 3).
int TimerIndex(device::DeviceTimer timer) {
    switch (timer) {
    case device::DeviceTimer::kDataTimeout:
        return 0;
    case device::DeviceTimer::kProgress:
        return 1;
    case device::DeviceTimer::kRequest:
        return 2;
    }
    return 0;
}

} // namespace

DeviceLink::DeviceLink(OxaluneFrm& frame, int view, CSampleStore& store)
    : m_frame(frame), m_view(view), m_session(view, store, *this) {}

void DeviceLink::QueueParse() {
    auto* event = new wxCommandEvent(DataReadyEvent, m_frame.GetId());
    event->SetInt(m_view);
    m_frame.GetEventHandler()->QueueEvent(event);
}

void DeviceLink::StartTimer(device::DeviceTimer timer) {
    m_frame.Slot(m_view).timers[TimerIndex(timer)].Start(device::TimerInterval(timer),
                                                         wxTIMER_CONTINUOUS);
}

void DeviceLink::StopTimer(device::DeviceTimer timer) {
    m_frame.Slot(m_view).timers[TimerIndex(timer)].Stop();
}

void DeviceLink::ShowStatusLines(const std::vector<std::u16string>& lines) {
    std::vector<wxString> shown;
    for (const auto& line : lines)
        shown.push_back(ToWx(line));
    m_frame.Slot(m_view).display->SetMessages(shown);
    m_frame.RepaintView(m_view, false, true);
}

void DeviceLink::ClearStatusLines() {
    m_frame.Slot(m_view).display->ResetMessages();
    m_frame.RepaintView(m_view, false, true);
}

void DeviceLink::ResetView(bool clearMessages) {
    CDeviceDisplay& display = *m_frame.Slot(m_view).display;
    if (clearMessages)
        display.ResetMessages();
    display.Reset();
    m_frame.RepaintView(m_view, true, true);
}

device::SaveOutcome DeviceLink::SaveRecording(const CSampleStore& store) {
    DeviceSlot& slot = m_frame.Slot(m_view);
    RecordingHeader header = slot.header;
    const recording::SaveResult saved = recording::SaveRecording(
        store, header, std::filesystem::path(slot.fileName.utf8_string()), platform::DataFolder());
    return {text::FromUtf8(saved.path.string()), text::FromUtf8(saved.error)};
}

void DeviceLink::OfferToSaveAgain() {
    device::DeviceSession& session = m_session;
    m_lostLines.clear();
    while (!session.GetUnsaved().empty()) {
        const auto& first = session.GetUnsaved().front();
        const wxString question = WxText(11040) + "\n" + ToWx(first.error) + "\n\n" + WxText(11041);
        if (ShowMessage(question, "Message", wxYES_NO | wxCENTRE) == wxYES) {
            session.SaveUnsavedAgain();
            continue;
        }
        long long samples = 0;
        for (const auto& unsaved : session.GetUnsaved())
            samples += unsaved.store->GetCount();
        if (ShowMessage(ToWx(device::FormatInts(GetText(11042), {samples})), "Message",
                        wxYES_NO | wxCENTRE) == wxYES) {
            m_lostLines = {GetText(11043), session.GetUnsaved().back().error};
            session.DiscardUnsaved();
        }
    }
}

std::vector<std::u16string> DeviceLink::TakeEndLines() {
    std::vector<std::u16string> lines = m_session.GetNotices();
    if (lines.empty() && m_lostLines.empty())
        return lines;
    if (m_lostLines.empty() && !m_session.GetLastSavedPath().empty())
        lines.push_back(m_session.GetLastSavedPath() + u".spoR");
    lines.insert(lines.end(), m_lostLines.begin(), m_lostLines.end());
    m_lostLines.clear();
    return lines;
}

void DeviceLink::OnWaitError() {
    // On the receive thread: the user is told on the GUI thread, and the thread goes on once the
    // message is dismissed.
    m_frame.CallAfter([this] {
        ShowMessage("Error Waiting Event", "Message");
        m_session.ResumeAfterWaitError();
    });
}

void DeviceLink::OnPortData(int32_t slotIndex, const uint8_t* data, int32_t count) {
    wxCommandEvent event(PortDataEvent, m_frame.GetId());
    event.SetInt(slotIndex);
    event.SetExtraLong(count);
    event.SetClientData(count > 0 ? const_cast<uint8_t*>(data) : nullptr);
    m_frame.GetEventHandler()->ProcessEvent(event);
}

bool DeviceLink::HasRoom(int32_t) {
    return m_session.HasRoom();
}

void DeviceLink::OnWaitError(int32_t) {
    OnWaitError();
}

void OxaluneFrm::BindDeviceEvents() {
    for (int view = 0; view < ViewCount; ++view)
        m_slots[view].link = std::make_unique<DeviceLink>(*this, view, *m_slots[view].store);
    Bind(PortDataEvent, &OxaluneFrm::OnPortData, this, GetId());
    Bind(DataReadyEvent, &OxaluneFrm::OnDataReady, this, GetId());
    Bind(wxEVT_TIMER, &OxaluneFrm::OnDeviceTimer, this);
}

void OxaluneFrm::OnPortData(wxCommandEvent& event) {
    // Runs on the receive thread: only a copy under the slot lock happens here.
    const int view = event.GetInt();
    if (view < 0 || view >= ViewCount)
        return;
    m_slots[view].link->Session().TakeBytes(static_cast<const uint8_t*>(event.GetClientData()),
                                            static_cast<int32_t>(event.GetExtraLong()));
}

void OxaluneFrm::OnDataReady(wxCommandEvent& event) {
    const int view = event.GetInt();
    if (view < 0 || view >= ViewCount)
        return;
    if (m_slots[view].link->Session().Parse())
        FinishDeviceSession(view);
}

void OxaluneFrm::OnDeviceTimer(wxTimerEvent& event) {
    // With one view the ids 1, 2 and 3 are view 0's data timeout, progress and request timers.
    const int view = 0;
    DeviceSlot& slot = m_slots[view];
    switch (event.GetId()) {
    case 1:
        FinishDeviceSession(view);
        break;
    case 2:
        slot.link->Session().OnProgressTimer();
        break;
    case 3:
        if (slot.sessionState == kDeviceSession)
            slot.link->Session().OnRequestTimer();
        break;
    default:
        event.Skip();
        break;
    }
}

int OxaluneFrm::ConnectDevice(int view, int comNumber, int baudRate) {
    if (view < 0 || view >= ViewCount)
        return 0;
    DeviceSlot& slot = m_slots[view];
    device::DeviceSession& session = slot.link->Session();
    if (slot.sessionState != kNoSession || session.HasPort() || baudRate <= 0)
        return 0;
    const int32_t result =
        session.Connect(comNumber, static_cast<uint32_t>(baudRate), slot.link.get());
    if (result < 0) {
        ShowMessage(ToWx(device::CantOpenComText(comNumber)), "Message");
        return -1;
    }
    if (result == 0)
        return 0;
    slot.comNumber = comNumber;
    SetSessionState(view, kDeviceSession);
    return 1;
}

void OxaluneFrm::FinishDeviceSession(int view) {
    if (view < 0 || view >= ViewCount)
        return;
    DeviceSlot& slot = m_slots[view];
    device::DeviceSession& session = slot.link->Session();
    const bool deviceSession = slot.sessionState == kDeviceSession;
    session.BeginFinish();
    CloseSlotSession(view);
    session.EndFinish();
    // Only a device session's recording is shown again: closing a reviewed file must not bring
    // back the recording of an earlier download.
    if (!deviceSession)
        return;
    const std::vector<std::u16string> endLines = slot.link->TakeEndLines();
    if (!session.GetLastSavedPath().empty()) {
        std::error_code ec;
        const std::filesystem::path saved = text::ToUtf8(session.GetLastSavedPath()) + ".spoR";
        if (std::filesystem::exists(saved, ec) &&
            OpenRecording(saved, recording::OpenMode::ReadOnly)) {
            // The view now reviews that file: edited person data is written back to it.
            slot.fileName = wxString::FromUTF8(std::filesystem::absolute(saved, ec).string());
        }
    }
    // What went wrong with the data stays in the view's status box until the view is reset.
    if (!endLines.empty()) {
        std::vector<wxString> shown;
        for (const auto& line : endLines)
            shown.push_back(ToWx(line));
        slot.display->SetMessages(shown);
    }
    RepaintView(view, true, true);
}

void OxaluneFrm::CloseSlotSession(int view) {
    if (view < 0 || view >= ViewCount)
        return;
    DeviceSlot& slot = Slot(view);
    if (slot.link->Session().HasPort()) {
        // Stop command, port closed, what arrived parsed and saved, store emptied, view reset.
        slot.link->Session().ClosePort();
        // A recording that could not be saved is kept until it is saved or given up.
        slot.link->OfferToSaveAgain();
    } else if (slot.sessionState == kFileSession) {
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
