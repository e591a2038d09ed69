/*
 * Runs the dialog that starts a session: it collects person data, a port and a device model for a
 * download, or a recording path to review, and checks them on Ok before ending the dialog with
 * wxID_OK. ShowModal, or the first activation, runs the port search once; finding nothing turns
 * the dialog to review mode and posts EVT_CHOOSE_FILE so that the file chooser opens inside the
 * running dialog. SetEditOnly has to be called before ShowModal so that the search is skipped.
 * Callers read the results through the getters after wxID_OK. The port search and file chooser
 * hooks are process-wide statics shared by every dialog instance, so tests can replace them.
 */
#include "device/new_person_dlg.h"

#include "device/discovery.h"
#include "i18n/wx_text.h"
#include "platform/layout.h"
#include "recording/recording_file.h"
#include "ui/dialog_font.h"
#include "ui/fit_controls.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

#include <array>
#include <climits>
#include <filesystem>
#include <system_error>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// Posted by the port search when no device was found: opens the file chooser once shown.
wxDEFINE_EVENT(EVT_CHOOSE_FILE, wxCommandEvent);

// Function-local static, so it is built on first use. An empty function makes SearchPorts fall
// back to device discovery.
NewPersonDlg::PortSearch& PortSearchHook() {
    static NewPersonDlg::PortSearch search;
    return search;
}

// Same pattern as PortSearchHook. An empty function makes ChooseFile show the shared file dialog
// modally.
NewPersonDlg::FileChooser& FileChooserHook() {
    static NewPersonDlg::FileChooser chooser;
    return chooser;
}

// The characters a file name must not hold, in the order the message lists them.
const wxString kListedBadCharacters = "*?:\"\\/<>|";

// Builds a wxArrayString for the choice boxes from a brace list, keeping the given order.
wxArrayString Strings(std::initializer_list<wxString> items) {
    wxArrayString strings;
    for (const auto& item : items)
        strings.Add(item);
    return strings;
}

} // namespace

NewPersonDlg::NewPersonDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    CreateGUIControls();
}

NewPersonDlg::~NewPersonDlg() = default;

// Model name to baud rate. The model box lists the keys in map order, and OnOk refuses a model
// that is not a key here.
const std::map<wxString, int32_t>& NewPersonDlg::DeviceModels() {
    static const std::map<wxString, int32_t> models = {{"R3T/K8W", 19200}};
    return models;
}

void NewPersonDlg::SetPortSearch(PortSearch search) {
    PortSearchHook() = std::move(search);
}

void NewPersonDlg::SetFileChooser(FileChooser chooser) {
    FileChooserHook() = std::move(chooser);
}

void NewPersonDlg::CreateGUIControls() {
    // The helpers below build each control with the dialog as parent, so the dialog owns and
    // deletes them. The number arguments are text ids looked up through WxText.
    auto label = [this](int id, int text, const wxPoint& pos, const wxString& name) {
        return new wxStaticText(this, id, WxText(text), pos, wxDefaultSize, 0, name);
    };
    auto edit = [this](int id, const wxPoint& pos, const wxSize& size, long style,
                       const wxString& name) {
        return new wxTextCtrl(this, id, wxEmptyString, pos, size, style, wxDefaultValidator, name);
    };
    auto choice = [this](int id, const wxPoint& pos, const wxSize& size, const wxArrayString& items,
                         const wxString& name) {
        return new wxComboBox(this, id, wxEmptyString, pos, size, items, wxCB_READONLY,
                              wxDefaultValidator, name);
    };
    auto button = [this](int id, int text, const wxPoint& pos, const wxSize& size,
                         const wxString& name) {
        return new wxButton(this, id, WxText(text), pos, size, 0, wxDefaultValidator, name);
    };

    m_newSession =
        new wxRadioButton(this, ID_WXRADIOBUTTON1, WxText(10100), wxPoint(140, 25), wxSize(150, 22),
                          wxRB_GROUP, wxDefaultValidator, "WxRadioButton1");
    m_review = new wxRadioButton(this, ID_WXRADIOBUTTON2, WxText(10123), wxPoint(394, 25),
                                 wxSize(150, 22), 0, wxDefaultValidator, "WxRadioButton2");
    m_sessionGroup = new wxStaticBox(this, ID_GROUPSESSION, WxText(10100), wxPoint(39, 57),
                                     wxSize(615, 322), 0, "groupBox");
    m_reviewGroup = new wxStaticBox(this, ID_GROUPREVIEW, WxText(10123), wxPoint(39, 401),
                                    wxSize(613, 100), 0, "groupBox");

    label(ID_WXSTATICTEXT1, 10051, wxPoint(85, 92), "WxStaticText1");
    m_name = edit(ID_WXEDIT_NAME, wxPoint(150, 89), wxSize(161, 24), 0, "WxEdit_NAME");
    m_heightLabel = label(ID_WXSTATICTEXT4, 10108, wxPoint(367, 92), "WxStaticText4");
    m_height = edit(ID_WXEDIT_HEIGHT, wxPoint(433, 89), wxSize(161, 24), 0, "WxEdit_Height");
    label(ID_WXSTATICTEXT2, 10052, wxPoint(85, 132), "WxStaticText2");
    m_age = edit(ID_WXEDIT_AGE, wxPoint(150, 129), wxSize(161, 26), 0, "WxEdit_Age");
    m_weightLabel = label(ID_WXSTATICTEXT3, 10109, wxPoint(367, 132), "WxStaticText3");
    m_weight = edit(ID_WXEDIT_WEIGHT, wxPoint(433, 129), wxSize(161, 26), 0, "WxEdit_Weight");
    label(ID_WXSTATICTEXT8, 10053, wxPoint(85, 174), "WxStaticText8");
    m_sex = choice(ID_WXCOMBOBOX2, wxPoint(150, 170), wxSize(160, 24),
                   Strings({WxText(10054), WxText(10055)}), "WxComboBox2");
    m_connectionLabel = label(ID_WXSTATICTEXT7, 10121, wxPoint(367, 174), "WxStaticText7");
    wxArrayString ports;
    for (int com = 1; com <= 16; ++com)
        ports.Add(wxString::Format("COM%d", com));
    // The desktop theme gives a choice box's arrow button about 50 pixels: the port and model
    // boxes are widened (and the model box moved right) so that "COM16" and "R3T/K8W" show whole.
    m_port = choice(ID_WXCOMBOBOX1, wxPoint(434, 170), wxSize(91, 24), ports, "WxComboBox1");
    m_model = choice(ID_WXCOMBOBOX3, wxPoint(530, 170), wxSize(104, 24),
                     Strings({"4800", "9600", "19200", "38400", "57600", "115200"}), "WxComboBox3");
    label(ID_WXSTATICTEXT5, 10060, wxPoint(74, 220), "WxStaticText5");
    m_comments = edit(ID_WXEDIT5, wxPoint(75, 245), wxSize(542, 65), wxTE_MULTILINE, "WxEdit5");
    m_saveBox = new wxCheckBox(this, ID_WXCHECKSAVE, WxText(10124), wxPoint(82, 325),
                               wxSize(92, 23), 0, wxDefaultValidator, "wxCheckSave");
    m_saveBox->SetValue(true);
    m_fileNameLabel = label(ID_WXSTATICTEXT6, 10125, wxPoint(186, 329), "WxStaticText6");
    m_file = edit(ID_WXEDITFILE, wxPoint(286, 324), wxSize(161, 26), 0, "WxEditFile");
    m_findFile =
        button(ID_WXBUTTON_FINDFILE, 10122, wxPoint(96, 436), wxSize(100, 33), "WxButton_FindFile");
    m_reviewFile = edit(ID_WXEDIT_REVIEWFILE, wxPoint(233, 442), wxSize(299, 24), wxTE_READONLY,
                        "WxEdit_ReviewFile");
    m_ok = button(ID_WXBUTTON1, 10004, wxPoint(172, 512), wxSize(93, 31), "WxButton1");
    m_cancel =
        button(ID_WXBUTTONCANCEL, 10005, wxPoint(426, 512), wxSize(92, 31), "WxButtonCancel");

    // The positions given above are absolute within this fixed 702 by 607 size; SetEditOnly moves
    // the buttons and shrinks the client height from this layout.
    SetSize(702, 607);
    Centre();

    m_heightLabel->SetLabel(WxText(10018));
    m_weightLabel->SetLabel(WxText(10019));
    m_newSession->SetValue(true);
    m_review->SetValue(false);
    SetConnectionMode(true);
    // The port list and the baud-rate list built above are emptied here. SearchPorts fills the
    // port box, and the model box gets the DeviceModels names.
    m_port->Clear();
    m_model->Clear();
    for (const auto& model : DeviceModels())
        m_model->Append(model.first);
    // Escape acts like the Cancel button, which ends the dialog with wxID_CANCEL.
    SetEscapeId(ID_WXBUTTONCANCEL);

    // One binding covers both radio ids, because the range runs from ID_WXRADIOBUTTON1 to
    // ID_WXRADIOBUTTON2.
    Bind(wxEVT_RADIOBUTTON, &NewPersonDlg::OnRadio, this, ID_WXRADIOBUTTON1, ID_WXRADIOBUTTON2);
    Bind(wxEVT_CHECKBOX, &NewPersonDlg::OnSaveClicked, this, ID_WXCHECKSAVE);
    Bind(wxEVT_UPDATE_UI, &NewPersonDlg::OnNameUpdateUI, this, ID_WXEDIT_NAME);
    Bind(wxEVT_BUTTON, &NewPersonDlg::OnFindFile, this, ID_WXBUTTON_FINDFILE);
    Bind(EVT_CHOOSE_FILE, &NewPersonDlg::OnChooseFileEvent, this);
    Bind(wxEVT_BUTTON, &NewPersonDlg::OnOk, this, ID_WXBUTTON1);
    Bind(wxEVT_BUTTON, &NewPersonDlg::OnCancel, this, ID_WXBUTTONCANCEL);
    Bind(wxEVT_ACTIVATE, &NewPersonDlg::OnActivate, this);
    Bind(wxEVT_CLOSE_WINDOW, &NewPersonDlg::OnClose, this);
    // The font is applied before GrowControlsToFit, so the controls are sized for the text as it
    // will be drawn.
    ApplyDialogFont(*this);
    GrowControlsToFit(this);
}

// The two groups are exact opposites: what connection enables, review disables. Focus moves to the
// first control of the enabled group.
void NewPersonDlg::SetConnectionMode(bool connection) {
    m_findFile->Enable(!connection);
    m_reviewFile->Enable(!connection);
    for (wxWindow* control :
         std::initializer_list<wxWindow*>{m_model, m_sex, m_comments, m_file, m_saveBox, m_name,
                                          m_age, m_height, m_weight, m_port})
        control->Enable(connection);
    if (connection)
        m_name->SetFocus();
    else
        m_findFile->SetFocus();
}

// Sets m_editOnly, which ShowModal and OnActivate check to skip the port search and which makes
// OnOk end the dialog right after the number checks. Both the mode radios and the download
// controls are hidden.
void NewPersonDlg::SetEditOnly(const RecordingHeader& header) {
    m_editOnly = true;
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_newSession, m_review, m_reviewFile,
                                                              m_findFile, m_reviewGroup})
        control->Hide();
    m_sessionGroup->SetLabel(WxText(10120));
    m_saveBox->Disable();
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_port, m_model, m_connectionLabel,
                                                              m_saveBox, m_file, m_fileNameLabel})
        control->Hide();
    // The review group is hidden, so the buttons move up into its place and the client height
    // shrinks to match.
    m_ok->Move(172, 400);
    m_cancel->Move(426, 400);
    SetClientSize(GetClientSize().x, 480);
    FillFromHeader(header);
    // Cancel becomes the default button, so Enter ends the edit without taking the changes.
    m_cancel->SetDefault();
}

void NewPersonDlg::FillFromHeader(const RecordingHeader& header) {
    // 0 stands for "not given": shown as "0" it would fail the check for a positive number, and
    // the person data could not be saved without clearing it first.
    auto number = [](std::int32_t value) {
        return value == 0 ? wxString() : wxString::Format("%d", value);
    };
    m_age->ChangeValue(number(header.age));
    m_height->ChangeValue(number(header.height));
    m_weight->ChangeValue(number(header.weight));
    m_saveBox->SetValue(true);
    m_comments->ChangeValue(ToWx(header.comments));
    m_name->ChangeValue(ToWx(header.name));
    // A sex value other than the two constants leaves the choice box as it was.
    if (header.sex == RecordingHeader::kSexMale)
        m_sex->SetStringSelection(WxText(10054));
    else if (header.sex == RecordingHeader::kSexFemale)
        m_sex->SetStringSelection(WxText(10055));
}

// Fills the port box from the hook or from device discovery. When found is true, only the listed
// ports are appended; otherwise the box ends up empty and the dialog is in review mode.
void NewPersonDlg::SearchPorts() {
    std::vector<int32_t> ports;
    const bool found = PortSearchHook() ? PortSearchHook()(ports) : device::FindDevicePorts(ports);
    if (found) {
        for (int32_t com : ports)
            m_port->Append(wxString::Format("COM%d", com));
    } else {
        // The user is told before the mode changes, while this code is still running outside the
        // dialog's event loop.
        ShowMessage(WxText(10020), wxEmptyString, wxOK | wxCENTRE, this);
        m_port->Clear();
        m_review->SetValue(true);
        m_newSession->SetValue(false);
        SetConnectionMode(false);
    }
    if (m_port->GetCount() > 0)
        m_port->SetSelection(0);
    if (m_model->GetCount() > 0)
        m_model->SetSelection(0);
    m_saveBox->Hide();
    // The event is queued rather than acted on here, so the chooser opens only once the modal loop
    // handles the event. The 1 is the event id.
    if (!found)
        wxQueueEvent(this, new wxCommandEvent(EVT_CHOOSE_FILE, 1));
}

PersonTexts NewPersonDlg::GetPerson() const {
    return m_person;
}

// Checks the same nine characters that kListedBadCharacters lists in OnOk's message. An empty name
// passes.
bool NewPersonDlg::IsValidFileName(const wxString& name) {
    return name.find_first_of("/\"\\*:<|>?") == wxString::npos;
}

// ToLong fails unless the whole text is a base-10 number, so "12a" and "" are refused. "0" and
// "-3" fail the lower bound, and "2147483648" fails the upper bound.
bool NewPersonDlg::IsPositiveNumber(const wxString& text) {
    long value = 0;
    return text.ToLong(&value, 10) && value > 0 && value <= INT32_MAX;
}

// Appends an underscore and twelve digits for the current year, month, day, hour and minute. For
// the name "Ann" the result is "Ann_" followed by those digits.
wxString NewPersonDlg::DefaultFileName(const wxString& name) const {
    return name + wxDateTime::Now().Format("_%Y%m%d%H%M");
}

wxFileDialog& NewPersonDlg::FileDialog() {
    // Made on first use and kept, so that it remembers the folder; the desktop's chooser starts
    // watching its folder as soon as it exists.
    if (!m_fileDialog) {
        const wxString filter = WxText(10127) + "(*.spoR;*.spo)|*.spoR;*.spo|" + WxText(10128) +
                                "(*.spoR)|*.spoR|" + WxText(10129) + "(*.spo)|*.spo|" +
                                WxText(10130) + " (*.*)|*.*";
        // Recordings live in the data folder.
        std::error_code ec;
        // A failure of absolute only sets ec. The folder given to the chooser is then the empty
        // path's text.
        const wxString folder =
            wxString::FromUTF8(std::filesystem::absolute(platform::MakeDataFolder(), ec).string());
        // The dialog is a child of this dialog, which deletes it; m_fileDialog is never reset, so
        // every later call reuses it.
        m_fileDialog = new wxFileDialog(this, WxText(10126), folder, wxEmptyString, filter,
                                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    }
    return *m_fileDialog;
}

// The hook, when set, replaces the modal run. An empty path (cancel) keeps the review file shown
// before.
void NewPersonDlg::ChooseFile() {
    wxString path;
    if (FileChooserHook())
        path = FileChooserHook()(FileDialog());
    else if (ShowModalDialog(FileDialog()) == wxID_OK)
        path = FileDialog().GetPath();
    if (!path.empty())
        m_reviewFile->ChangeValue(path);
}

void NewPersonDlg::ShowError(const wxString& text, const wxString& caption) {
    ShowMessage(text, caption, wxOK | wxCENTRE, this);
}

void NewPersonDlg::OnRadio(wxCommandEvent&) {
    SetConnectionMode(m_newSession->GetValue());
}

void NewPersonDlg::OnSaveClicked(wxCommandEvent&) {
    m_file->Enable(m_saveBox->GetValue());
}

// Runs on every UI update of the name field. Each change of the name regenerates the file name
// with the current minute, so a typed file name is overwritten as soon as the name changes again.
void NewPersonDlg::OnNameUpdateUI(wxUpdateUIEvent&) {
    const wxString name = m_name->GetValue();
    if (m_file->GetValue().empty())
        m_file->ChangeValue(DefaultFileName(name));
    if (name != m_lastName)
        m_file->ChangeValue(DefaultFileName(name));
    m_lastName = name;
}

void NewPersonDlg::OnFindFile(wxCommandEvent&) {
    ChooseFile();
}

// The dialog is raised first because the chooser follows the "no device" message box and should
// open in front of this dialog.
void NewPersonDlg::OnChooseFileEvent(wxCommandEvent&) {
    Raise();
    ChooseFile();
}

// The checks run in this order, and the first one that fails shows its message and returns. The
// dialog then stays open, but the results above it have already been overwritten.
void NewPersonDlg::OnOk(wxCommandEvent&) {
    m_connection = m_newSession->GetValue();
    m_save = m_saveBox->GetValue();
    m_person.age = FromWx(m_age->GetValue());
    m_person.comments = FromWx(m_comments->GetValue());
    m_person.height = FromWx(m_height->GetValue());
    m_person.weight = FromWx(m_weight->GetValue());
    m_person.name = FromWx(m_name->GetValue());
    m_comNumber = 0;

    // Even in review or edit-only mode, the file name box is checked.
    if (!IsValidFileName(m_file->GetValue())) {
        wxString listed;
        // Each listed character is preceded by two spaces, giving a line like "  *  ?  :".
        for (wxUniChar c : kListedBadCharacters)
            listed << "  " << c;
        ShowError(WxText(10172) + "\r\n" + listed + "  \r\n" + WxText(10173), WxText(10016));
        return;
    }
    const struct {
        wxTextCtrl* field;
        int message;
    } numbers[] = {{m_age, 10021}, {m_height, 10022}, {m_weight, 10023}};
    for (const auto& number : numbers) {
        const wxString text = number.field->GetValue();
        // An empty field is allowed and means "not given", matching FillFromHeader's blank for 0.
        if (!text.empty() && !IsPositiveNumber(text)) {
            ShowError(WxText(number.message), WxText(10016));
            return;
        }
    }
    m_person.sex = FromWx(m_sex->GetValue());
    // Edit-only mode ends here, so its result is the person data alone. Port, model and file name
    // keep their previous values.
    if (m_editOnly) {
        ::EndDialog(*this, wxID_OK);
        return;
    }

    const wxString port = m_port->GetValue();
    // Any port text shorter than "COMn" counts as no port. That is an error only in connection
    // mode; in review mode m_comNumber stays 0.
    if (port.length() < 4) {
        if (m_connection) {
            ShowError(WxText(10024), wxEmptyString);
            return;
        }
    } else {
        // ParsePortName reads the digits after the first three characters, so "COM12" gives 12.
        m_comNumber = device::ParsePortName(port.utf8_string());
    }
    // A model must be chosen in review mode too, because m_baudRate is set from it before the mode
    // is checked.
    const auto model = DeviceModels().find(m_model->GetValue());
    if (model == DeviceModels().end()) {
        ShowError(WxText(10025), wxEmptyString);
        return;
    }
    m_baudRate = model->second;

    // Review mode returns the chosen file's full path as the file name.
    if (!m_connection) {
        m_fileName = m_reviewFile->GetValue();
        if (m_fileName.empty()) {
            ShowError(WxText(10027), wxEmptyString);
            return;
        }
        ::EndDialog(*this, wxID_OK);
        return;
    }
    if (m_save) {
        if (m_file->GetValue().empty())
            m_file->ChangeValue(DefaultFileName(m_name->GetValue()));
        m_fileName = m_file->GetValue();
        // The recording's base path in the data folder. The download is refused if a .spoR or .csv
        // of that name already exists there.
        const wxString base =
            wxString::FromUTF8((platform::DataFolder() / m_fileName.utf8_string()).string());
        if (wxFileName::Exists(base + ".spoR") || wxFileName::Exists(base + ".csv")) {
            ShowError(WxText(10026), wxEmptyString);
            return;
        }
        // Refused now rather than when the night's data is to be saved.
        if (!recording::RecordingNameFits(std::filesystem::path(m_fileName.utf8_string()),
                                          platform::DataFolder())) {
            ShowError(WxText(11044), wxEmptyString);
            return;
        }
        ::EndDialog(*this, wxID_OK);
        return;
    }
    // Without saving, the typed name is passed on unchecked apart from the character test above.
    m_fileName = m_file->GetValue();
    ::EndDialog(*this, wxID_OK);
}

void NewPersonDlg::OnCancel(wxCommandEvent&) {
    ::EndDialog(*this, wxID_CANCEL);
}

int NewPersonDlg::ShowModal() {
    // The port box is filled before the dialog takes any input: waiting for the activation
    // left it empty for as long as the window manager took to activate the dialog.
    if (!m_searched && !m_editOnly) {
        m_searched = true;
        SearchPorts();
    }
    return wxDialog::ShowModal();
}

void NewPersonDlg::OnActivate(wxActivateEvent& event) {
    // Skipped so that default activation handling still runs. Only the first activation of a
    // non-modal, non-edit dialog searches.
    event.Skip();
    if (!event.GetActive() || m_searched || m_editOnly)
        return;
    m_searched = true;
    SearchPorts();
}

// Closing from the title bar gives wxID_CANCEL, the same result as Cancel.
void NewPersonDlg::OnClose(wxCloseEvent&) {
    ::EndDialog(*this, wxID_CANCEL);
}
