#pragma once

#include "recording/recording_header.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxFileDialog;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

/// The dialog a session starts with: person data, port and device model for a download
/// (connection mode), or a recording file to review (review mode). Reduced to the person data
/// by SetEditOnly, it edits the person data of a reviewed recording.
class NewPersonDlg : public wxDialog {
public:
    enum {
        ID_WXBUTTON1 = 1004, // Ok
        ID_WXBUTTONCANCEL = 1005,
        ID_WXRADIOBUTTON1 = 1007, // New Session
        ID_WXRADIOBUTTON2 = 1008, // Review
        ID_GROUPSESSION = 1010,
        ID_GROUPREVIEW = 1011,
        ID_WXSTATICTEXT1 = 1012, // Name
        ID_WXSTATICTEXT2 = 1013, // Age
        ID_WXSTATICTEXT3 = 1014, // Weight
        ID_WXSTATICTEXT4 = 1015, // Height
        ID_WXSTATICTEXT5 = 1016, // Comments
        ID_WXEDIT_NAME = 1017,
        ID_WXEDIT_AGE = 1018,
        ID_WXEDIT_HEIGHT = 1020,
        ID_WXEDIT_WEIGHT = 1021,
        ID_WXEDIT5 = 1022, // comments
        ID_WXCHECKSAVE = 1023,
        ID_WXSTATICTEXT6 = 1025, // File Name
        ID_WXEDITFILE = 1026,
        ID_WXEDIT_REVIEWFILE = 1027,
        ID_WXBUTTON_FINDFILE = 1029,
        ID_WXCOMBOBOX1 = 1031,   // port
        ID_WXSTATICTEXT7 = 1033, // Connection
        ID_WXSTATICTEXT8 = 1035, // Sex
        ID_WXCOMBOBOX2 = 1037,   // sex
        ID_WXCOMBOBOX3 = 1038,   // device model
    };

    NewPersonDlg(wxWindow* parent, wxWindowID id = 1, const wxString& title = "New Session",
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~NewPersonDlg() override;

    /// Connection mode enables the person, port, model and file-name controls; review mode
    /// enables only the file choice.
    void SetConnectionMode(bool connection);
    /// "User Information": only the person data, filled from header; no port search.
    void SetEditOnly(const RecordingHeader& header);
    /// Shows the person data of header; "Save" is checked.
    void FillFromHeader(const RecordingHeader& header);
    /// Lists the attached devices' ports; with none, tells the user and turns to review mode,
    /// opening the file chooser once the dialog shows. Runs by itself when the dialog is shown
    /// modally, before it takes input (or at the first activation when it is shown otherwise).
    void SearchPorts();
    /// Searches the ports (unless done or in User Information mode), then runs the dialog.
    int ShowModal() override;

    // Results, set by Ok.
    bool IsConnectionMode() const { return m_connection; }
    /// COM number of the chosen port; 0 when none.
    int32_t GetComNumber() const { return m_comNumber; }
    /// Baud rate of the chosen device model.
    int32_t GetBaudRate() const { return m_baudRate; }
    bool GetSaveChoice() const { return m_save; }
    /// Connection mode: the recording name. Review mode: the chosen file's full path.
    const wxString& GetFileName() const { return m_fileName; }
    /// The person data as typed.
    PersonTexts GetPerson() const;

    /// True when name holds none of / " \ * : < | > ?.
    static bool IsValidFileName(const wxString& name);
    /// True when the whole text reads as a base-10 integer from 1 to 2147483647.
    static bool IsPositiveNumber(const wxString& text);
    /// Device models and their baud rates.
    static const std::map<wxString, int32_t>& DeviceModels();

    /// The port search (device discovery by default); tests replace it. Empty restores it.
    using PortSearch = std::function<bool(std::vector<int32_t>&)>;
    static void SetPortSearch(PortSearch search);
    /// Runs the file chooser and gives the chosen path, empty when cancelled (by default it is
    /// shown modally); tests replace it. Empty restores it.
    using FileChooser = std::function<wxString(wxFileDialog&)>;
    static void SetFileChooser(FileChooser chooser);

private:
    void CreateGUIControls();
    wxFileDialog& FileDialog();
    void ChooseFile();
    void ShowError(const wxString& text, const wxString& caption);
    wxString DefaultFileName(const wxString& name) const;

    void OnRadio(wxCommandEvent& event);
    void OnSaveClicked(wxCommandEvent& event);
    void OnNameUpdateUI(wxUpdateUIEvent& event);
    void OnFindFile(wxCommandEvent& event);
    void OnChooseFileEvent(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnClose(wxCloseEvent& event);

    bool m_editOnly = false;
    bool m_searched = false;
    wxString m_lastName;

    bool m_connection = true;
    int32_t m_comNumber = 0;
    int32_t m_baudRate = 0;
    bool m_save = true;
    wxString m_fileName;
    PersonTexts m_person;

    wxRadioButton* m_newSession = nullptr;
    wxRadioButton* m_review = nullptr;
    wxStaticBox* m_sessionGroup = nullptr;
    wxStaticBox* m_reviewGroup = nullptr;
    wxStaticText* m_heightLabel = nullptr;
    wxStaticText* m_weightLabel = nullptr;
    wxStaticText* m_connectionLabel = nullptr;
    wxStaticText* m_fileNameLabel = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_age = nullptr;
    wxTextCtrl* m_height = nullptr;
    wxTextCtrl* m_weight = nullptr;
    wxTextCtrl* m_comments = nullptr;
    wxTextCtrl* m_file = nullptr;
    wxTextCtrl* m_reviewFile = nullptr;
    wxComboBox* m_sex = nullptr;
    wxComboBox* m_port = nullptr;
    wxComboBox* m_model = nullptr;
    wxCheckBox* m_saveBox = nullptr;
    wxButton* m_findFile = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    wxFileDialog* m_fileDialog = nullptr;
};
