// Views and sessions: selecting a view, the session state, New Session / Close Session,
// More Info and the exit confirmation.
#include "frame/oxalune_frm.h"

#include "device/new_person_dlg.h"
#include "frame/time_scale.h"
#include "i18n/wx_text.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

void OxaluneFrm::SelectView(int index) {
    // With one view, view 0 stays selected and every other index is refused.
    if (index != 0 || index >= ViewCount)
        return;
    m_selectedView = index;
}

void OxaluneFrm::OnSelectView(wxCommandEvent& event) {
    SelectView(event.GetId() - ID_SELECT1);
}

// Does nothing when the state is unchanged, so the header-modified flag and time length are reset
// only on a real change. The time length always returns to 60 here, and a caller that wants
// another length sets it afterwards.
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

namespace {
constexpr long kSessionDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
}

// One button both ends and starts sessions. With a session open, it asks and then finishes it;
// otherwise the person dialog either names a file to review or gives person data and port settings
// for a connection.
void OxaluneFrm::OnNewSession(wxCommandEvent&) {
    const int view = m_selectedView;
    DeviceSlot& slot = m_slots[view];
    if (slot.sessionState != kNoSession) {
        if (ShowMessage(WxText(10104), WxText(10105), wxYES_NO | wxCENTRE) != wxYES)
            return;
        // Slot timer 0 is the data timeout; it is stopped so that it does not fire while the
        // finish runs.
        slot.timers[0].Stop();
        FinishDeviceSession(view);
        return;
    }

    NewPersonDlg dialog(this, 1, WxText(10100), wxDefaultPosition, wxDefaultSize,
                        kSessionDialogStyle);
    if (ShowModalDialog(dialog) != wxID_OK)
        return;
    if (!dialog.IsConnectionMode()) {
        ReviewRecording(dialog.GetFileName());
        return;
    }
    CopyPersonData(dialog.GetPerson(), slot.header);
    // The file name is empty when the user chose not to save; SaveRecording later takes the name
    // from the slot.
    slot.fileName = dialog.GetSaveChoice() ? dialog.GetFileName() : wxString();
    // On a failed connection the state stays kNoSession, so the button offers a new session again.
    ConnectDevice(view, dialog.GetComNumber(), dialog.GetBaudRate());
}

// The file name is cleared first so that a failed open leaves none behind; the path is stored only
// after OpenRecording succeeds.
bool OxaluneFrm::ReviewRecording(const wxString& path, std::error_code* error) {
    const int view = m_selectedView;
    DeviceSlot& slot = m_slots[view];
    if (slot.sessionState != kNoSession)
        return false;
    slot.fileName.clear();
    if (!OpenRecording(std::filesystem::path(path.utf8_string()), recording::OpenMode::Review,
                       error))
        return false;
    slot.fileName = path;
    RepaintView(view, true, true);
    return true;
}

// Reads the file into the selected view's header and store. Only Opened switches the view to a
// file session and sets the chart's time offset from the header's start time.
bool OxaluneFrm::OpenRecording(const std::filesystem::path& path, recording::OpenMode mode,
                               std::error_code* error) {
    const int view = m_selectedView;
    DeviceSlot& slot = m_slots[view];
    if (slot.sessionState != kNoSession)
        return false;
    recording::OpenDetails details;
    const recording::OpenResult result =
        recording::OpenRecording(path, mode, slot.header, *slot.store, &details);
    switch (result) {
    case recording::OpenResult::Opened:
        break;
    case recording::OpenResult::FormatError:
        ShowMessage(ToWx(recording::OpenResultMessage(result)), WxText(10103));
        return false;
    case recording::OpenResult::Broken:
        ShowMessage(ToWx(recording::OpenResultMessage(result)), "Message");
        return false;
    case recording::OpenResult::NotOpenable:
        // A caller that takes the reason tells the user itself.
        if (error)
            *error = details.error;
        else
            ShowMessage(ToWx(recording::NotOpenableMessage(path, details.error)), WxText(10103));
        return false;
    }
    // SetSessionState resets the time length to 60, so the SetTimeLength(3600) below always
    // reloads the window at one hour.
    SetSessionState(view, kFileSession);
    slot.display->SetTimeOffset(frame::TimeOffsetFromStartText(slot.header.startTime));
    SetTimeLength(3600);
    return true;
}

// Edits the person data of a reviewed file; the change is only marked here, and CloseSlotSession
// writes it back to the file.
void OxaluneFrm::OnMoreInfo(wxCommandEvent&) {
    DeviceSlot& slot = m_slots[m_selectedView];
    if (slot.sessionState != kFileSession)
        return;
    NewPersonDlg dialog(this, 1, WxText(10120), wxDefaultPosition, wxDefaultSize,
                        kSessionDialogStyle);
    dialog.SetEditOnly(slot.header);
    if (ShowModalDialog(dialog) != wxID_OK)
        return;
    CopyPersonData(dialog.GetPerson(), slot.header);
    slot.headerModified = true;
    // The status text shows the person's name.
    UpdateToolbar();
}

// Asks once if any view has a session, then closes each open one, which may write back edited
// headers or offer to save unsaved recordings; answering no vetoes the close.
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
