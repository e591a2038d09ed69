// The menu's "Export EDF+...": the selected view's recording as an EDF+ file.
#include "frame/oxalune_frm.h"
#include "i18n/wx_text.h"
#include "platform/layout.h"
#include "platform/safe_write.h"
#include "report/edf_export.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

#include <cerrno>
#include <filesystem>
#include <wx/filedlg.h>
#include <wx/filename.h>

namespace {

// A single chooser lives in this function-local static, created on first use; while it is empty,
// ExportEdf shows the real file dialog.
OxaluneFrm::ExportChooser& ExportChooserHook() {
    static OxaluneFrm::ExportChooser chooser;
    return chooser;
}

void ShowExportMessage(wxWindow* parent, const wxString& text, long icon) {
    ShowMessage(text, WxText(11021), wxOK | wxCENTRE | icon, parent);
}

} // namespace

// Replaces the stored chooser; passing an empty function brings back the modal file dialog.
void OxaluneFrm::SetExportChooser(ExportChooser chooser) {
    ExportChooserHook() = std::move(chooser);
}

// Works in order: it checks that the selected view holds a non-empty file session, asks for a
// target path, builds the EDF+ bytes, and writes them without replacing an existing file unless
// the user agrees.
void OxaluneFrm::ExportEdf() {
    const DeviceSlot& slot = m_slots[m_selectedView];
    // Also reachable through a stale menu: only a recording that is shown and complete.
    if (slot.sessionState != kFileSession)
        return;
    if (slot.store->GetCount() == 0) {
        ShowExportMessage(this, WxText(11025), wxICON_INFORMATION);
        return;
    }

    wxString name = wxFileName(slot.fileName).GetName();
    if (name.empty())
        name = "recording";
    // The export starts beside the recordings, in the data folder.
    std::error_code ec;
    const wxString folder =
        wxString::FromUTF8(std::filesystem::absolute(platform::MakeDataFolder(), ec).string());
    wxFileDialog dialog(this, WxText(11021), folder, name + ".edf",
                        WxText(11022) + " (*.edf)|*.edf", wxFD_SAVE);
    wxString chosen;
    // A set chooser receives the prepared dialog and returns the path itself; an empty path from
    // either route cancels the export.
    if (ExportChooserHook())
        chosen = ExportChooserHook()(dialog);
    else if (ShowModalDialog(dialog) == wxID_OK)
        chosen = dialog.GetPath();
    if (chosen.empty())
        return;
    wxFileName target(chosen);
    // A name typed without an extension gets .edf, so "night" becomes "night.edf"; a name with any
    // other extension keeps it.
    if (!target.HasExt())
        target.SetExt("edf");

    const report::EdfFile edf =
        report::MakeEdf(slot.header, *slot.store, report::CurrentAnalysisParameters());
    if (!edf) {
        ShowExportMessage(this, WxText(11024) + "\n" + wxString::FromUTF8(edf.error), wxICON_ERROR);
        return;
    }
    const std::filesystem::path path(target.GetFullPath().utf8_string());
    platform::WriteResult written =
        platform::WriteFileSafely(path, edf.bytes, platform::ReplaceMode::NoReplace);
    // Only an EEXIST failure leads to the overwrite question; any other failure falls through to
    // the error message below.
    if (!written && written.errorNumber == EEXIST) {
        if (ShowMessage(target.GetFullName() + "\n\n" + WxText(11023), WxText(11021),
                        wxYES_NO | wxCENTRE | wxICON_QUESTION, this) != wxYES)
            return;
        written = platform::WriteFileSafely(path, edf.bytes, platform::ReplaceMode::Replace);
    }
    if (!written) {
        ShowExportMessage(this, WxText(11024) + "\n" + wxString::FromUTF8(written.error),
                          wxICON_ERROR);
        return;
    }
    // The file is already written at this point; this warning only follows a successful write.
    if (!edf.startKnown)
        ShowExportMessage(this, WxText(11026), wxICON_WARNING);
}
