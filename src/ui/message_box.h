#pragma once

#include <functional>
#include <wx/string.h>

class wxWindow;

/// One message box as the program asks for it.
struct MessageRequest {
    wxString text;
    wxString caption;
    long style = 0;
    wxWindow* parent = nullptr;
};

/// Shows a modal message box (wxOK, wxYES_NO, wxICON_*, wxCENTRE as for wxMessageBox) and
/// returns wxOK, wxYES or wxNO. Every message box of the program goes through here.
int ShowMessage(const wxString& text, const wxString& caption = wxString(),
                long style = wxOK | wxCENTRE, wxWindow* parent = nullptr);

/// Replaces the message box by hook (tests read and answer messages); an empty hook restores it.
using MessageHook = std::function<int(const MessageRequest&)>;
void SetMessageHook(MessageHook hook);
