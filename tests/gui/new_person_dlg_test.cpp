/*
 * Tests NewPersonDlg, which takes a person's data plus either a device connection (port and model)
 * or a recording to review. The PersonDialog fixture owns a fresh dialog and swaps the static port
 * search for one that returns attached and counts its calls. Its helpers send the events that a
 * user's actions would raise: an OK click, an update-UI on the name box, an activation, the review
 * radio button. File choosers go through SetFileChooser and message boxes through MessageCatcher,
 * so nothing blocks. InTempDir gives a test a working directory with a Data folder, where existing
 * recordings cause the "already exists" errors.
 */
#include "device/new_person_dlg.h"
#include "gui_test_util.h"
#include "ui/modal_dialog.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/regex.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;
using guitest::Find;

namespace {

struct PersonDialog : ::testing::Test {
    std::unique_ptr<NewPersonDlg> dialog = std::make_unique<NewPersonDlg>(nullptr);
    // Empty by default, so the search finds nothing unless a test fills it.
    std::vector<int32_t> attached; // what the port search finds
    int searches = 0;

    void SetUp() override {
        // SetPortSearch is static and the lambda captures this, so TearDown must clear it before
        // the fixture goes.
        NewPersonDlg::SetPortSearch([this](std::vector<int32_t>& ports) {
            ++searches;
            ports = attached;
            // The search fills ports and reports whether any were found. With nothing attached, it
            // returns false.
            return !attached.empty();
        });
    }
    void TearDown() override {
        // The dialog is destroyed first and the static hooks cleared next. Flush then runs any
        // events still pending, so none reach the next test.
        dialog.reset();
        NewPersonDlg::SetPortSearch({});
        NewPersonDlg::SetFileChooser({});
        guitest::Flush();
    }
    template <typename T> T* Get(const char* name) {
        T* control = Find<T>(dialog.get(), name);
        // A missing control records a failure naming it, and the null pointer is still returned.
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    wxTextCtrl* Edit(const char* name) { return Get<wxTextCtrl>(name); }
    void Ok() { guitest::Click(Get<wxButton>("WxButton1")); }
    void NameUpdate() {
        // Processing the update-UI event for the name box's id runs the dialog's handler for it.
        // There the proposed recording name follows the person name.
        wxUpdateUIEvent update(NewPersonDlg::ID_WXEDIT_NAME);
        update.SetEventObject(Edit("WxEdit_NAME"));
        dialog->GetEventHandler()->ProcessEvent(update);
    }
    void Activate() {
        // The test relies on the dialog's first activation to run the port search and its
        // follow-up (no-device message, review mode, chooser).
        wxActivateEvent activate(wxEVT_ACTIVATE, true, dialog->GetId());
        dialog->GetEventHandler()->ProcessEvent(activate);
    }
    // Review mode as a user reaches it: the radio button, then a chosen file.
    void ChooseReview(const wxString& path) {
        // SetValue raises no radio event, so the event is sent by hand to switch the dialog's
        // mode.
        Get<wxRadioButton>("WxRadioButton2")->SetValue(true);
        wxCommandEvent radio(wxEVT_RADIOBUTTON, NewPersonDlg::ID_WXRADIOBUTTON2);
        dialog->GetEventHandler()->ProcessEvent(radio);
        // ChangeValue sets the text without raising text events.
        Edit("WxEdit_ReviewFile")->ChangeValue(path);
    }
};

// Runs the test body with the working directory in a fresh folder holding "Data".
struct InTempDir {
    // The folder name carries the process id, so separate test processes do not share it.
    fs::path dir = fs::temp_directory_path() / ("oxalune_person_" + std::to_string(::getpid()));
    // Members initialise before the constructor body runs, so this captures the directory before
    // it changes.
    wxString previous = wxGetCwd();
    InTempDir() {
        fs::create_directories(dir / "Data");
        wxSetWorkingDirectory(dir.string());
    }
    ~InTempDir() {
        // The old directory is restored before the folder is removed.
        wxSetWorkingDirectory(previous);
        fs::remove_all(dir);
    }
};

} // namespace

TEST_F(PersonDialog, ControlsHaveTheirIdsPlacesAndTexts) {
    const struct {
        const char* name;
        int id;
        wxPoint pos;
        const char* text; // label, or "" for none checked
    } controls[] = {
        {"WxRadioButton1", 1007, {140, 25}, "New Session"},
        {"WxRadioButton2", 1008, {394, 25}, "Review"},
        {"WxStaticText1", 1012, {85, 92}, "Name"},
        {"WxEdit_NAME", 1017, {150, 89}, ""},
        {"WxStaticText4", 1015, {367, 92}, "Height /cm"},
        {"WxEdit_Height", 1020, {433, 89}, ""},
        {"WxStaticText2", 1013, {85, 132}, "Age"},
        {"WxEdit_Age", 1018, {150, 129}, ""},
        {"WxStaticText3", 1014, {367, 132}, "Weight /kg"},
        {"WxEdit_Weight", 1021, {433, 129}, ""},
        {"WxStaticText8", 1035, {85, 174}, "Sex"},
        {"WxComboBox2", 1037, {150, 170}, ""},
        {"WxStaticText7", 1033, {367, 174}, "Connection"},
        {"WxComboBox1", 1031, {434, 170}, ""},
        {"WxComboBox3", 1038, {530, 170}, ""},
        {"WxStaticText5", 1016, {74, 220}, "Comments"},
        {"WxEdit5", 1022, {75, 245}, ""},
        {"wxCheckSave", 1023, {82, 325}, "Save"},
        {"WxStaticText6", 1025, {186, 329}, "File Name"},
        {"WxEditFile", 1026, {286, 324}, ""},
        {"WxButton_FindFile", 1029, {96, 436}, "Find File"},
        {"WxEdit_ReviewFile", 1027, {233, 442}, ""},
        {"WxButton1", 1004, {172, 512}, "Ok"},
        {"WxButtonCancel", 1005, {426, 512}, "Cancel"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        wxWindow* control = Find<wxWindow>(dialog.get(), c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetId(), c.id);
        EXPECT_EQ(control->GetPosition(), c.pos);
        // An empty text skips the label check, for edit and combo boxes.
        if (*c.text) {
            EXPECT_EQ(control->GetLabel(), c.text);
        }
        // Every listed control is expected to use the Tahoma face.
        EXPECT_EQ(control->GetFont().GetFaceName(), "Tahoma");
    }
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_EQ(dialog->GetSize(), wxSize(702, 607));
    EXPECT_TRUE(Get<wxRadioButton>("WxRadioButton1")->GetValue());
    EXPECT_TRUE(Get<wxCheckBox>("wxCheckSave")->GetValue());
    // Ports are listed only after activation. The model box holds one entry, and the sex box's
    // second entry is Female.
    EXPECT_EQ(Get<wxComboBox>("WxComboBox1")->GetCount(), 0u);
    ASSERT_EQ(Get<wxComboBox>("WxComboBox3")->GetCount(), 1u);
    EXPECT_EQ(Get<wxComboBox>("WxComboBox3")->GetString(0), "R3T/K8W");
    EXPECT_EQ(Get<wxComboBox>("WxComboBox2")->GetString(1), "Female");
    // Connection mode: the review controls are off, the person controls on.
    EXPECT_FALSE(Get<wxButton>("WxButton_FindFile")->IsEnabled());
    EXPECT_TRUE(Edit("WxEdit_NAME")->IsEnabled());
    EXPECT_TRUE(Edit("WxEdit_ReviewFile")->HasFlag(wxTE_READONLY));
    EXPECT_TRUE(Edit("WxEdit5")->HasFlag(wxTE_MULTILINE));
}

TEST_F(PersonDialog, NoDeviceTurnsToReviewAndOpensTheFileChooserOnce) {
    const fs::path night = fs::temp_directory_path() / "oxalune_night.spoR";
    std::ofstream(night) << "x";
    guitest::MessageCatcher messages;
    wxString wildcard, message;
    int chosen = 0;
    // The hook gets the wxFileDialog for inspection and returns the chosen path. An empty string
    // stands for a cancelled chooser.
    NewPersonDlg::SetFileChooser([&](wxFileDialog& files) {
        ++chosen;
        wildcard = files.GetWildcard();
        message = files.GetMessage();
        return wxString(night.string());
    });
    // attached is empty, so the search fails. The dialog reports it, switches to review and opens
    // the chooser.
    Activate();
    // Flush runs whatever the activation left queued before the results are checked.
    guitest::Flush();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "No device available !");
    EXPECT_EQ(messages.Messages()[0].caption, "");
    EXPECT_TRUE(Get<wxRadioButton>("WxRadioButton2")->GetValue());
    EXPECT_FALSE(Get<wxRadioButton>("WxRadioButton1")->GetValue());
    EXPECT_TRUE(Get<wxButton>("WxButton_FindFile")->IsEnabled());
    EXPECT_FALSE(Edit("WxEdit_NAME")->IsEnabled());
    EXPECT_FALSE(Get<wxCheckBox>("wxCheckSave")->IsShown());
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(Edit("WxEdit_ReviewFile")->GetValue(), night.string());
    EXPECT_EQ(message, "Choose a file");
    EXPECT_EQ(wildcard, "All Supported Files(*.spoR;*.spo)|*.spoR;*.spo|Oxalune Files(*.spoR)|"
                        "*.spoR|Spo2 Realtime Files(*.spo)|*.spo|All Files (*.*)|*.*");

    // Later activations (after a message box or the chooser) search no more.
    Activate();
    guitest::Flush();
    // One search and one chooser, even after a second activation.
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(chosen, 1);

    Ok();
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_FALSE(dialog->IsConnectionMode());
    EXPECT_EQ(dialog->GetFileName(), night.string());
    fs::remove(night);
}

TEST_F(PersonDialog, FoundPortsAreListedAndTheFirstChosen) {
    // Ports 3 and 12 are listed as "COM3" and "COM12".
    attached = {3, 12};
    guitest::MessageCatcher messages;
    Activate();
    guitest::Flush();
    EXPECT_TRUE(messages.Messages().empty());
    auto* ports = Get<wxComboBox>("WxComboBox1");
    ASSERT_EQ(ports->GetCount(), 2u);
    EXPECT_EQ(ports->GetString(1), "COM12");
    EXPECT_EQ(ports->GetValue(), "COM3");
    EXPECT_EQ(Get<wxComboBox>("WxComboBox3")->GetValue(), "R3T/K8W");
    EXPECT_FALSE(Get<wxCheckBox>("wxCheckSave")->IsShown());

    // COM12 is picked. Sex index 1 gives "Female" in GetPerson below.
    ports->SetSelection(1);
    Edit("WxEdit_NAME")->ChangeValue("Anna");
    Edit("WxEdit_Age")->ChangeValue("41");
    Edit("WxEditFile")->ChangeValue("anna_night");
    Get<wxComboBox>("WxComboBox2")->SetSelection(1);
    // The temporary directory comes before Ok, since Ok checks Data for an existing recording of
    // the same name.
    InTempDir temp;
    Ok();
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_TRUE(dialog->IsConnectionMode());
    EXPECT_EQ(dialog->GetComNumber(), 12);
    // With the only model entry selected, the baud rate comes out as 19200.
    EXPECT_EQ(dialog->GetBaudRate(), 19200);
    EXPECT_TRUE(dialog->GetSaveChoice());
    EXPECT_EQ(dialog->GetFileName(), "anna_night");
    EXPECT_EQ(dialog->GetPerson().name, u"Anna");
    EXPECT_EQ(dialog->GetPerson().age, u"41");
    EXPECT_EQ(dialog->GetPerson().sex, u"Female");
}

TEST_F(PersonDialog, ShownModallyItListsThePortsBeforeItTakesInput) {
    // The real modal run: the first thing the dialog handles already finds the ports listed,
    // however late the window manager activates it.
    attached = {3, 12};
    int listed = -1;
    wxString chosen;
    // CallAfter queues the lambda, so it runs only once ShowModal's loop handles events. It reads
    // the port list at that moment and then ends the dialog with wxID_CANCEL.
    dialog->CallAfter([&] {
        auto* ports = Get<wxComboBox>("WxComboBox1");
        listed = static_cast<int>(ports->GetCount());
        chosen = ports->GetValue();
        ::EndDialog(*dialog, wxID_CANCEL);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(chosen, "COM3");
    Activate();
    // The later activation finds the search already done and does not count another.
    EXPECT_EQ(searches, 1) << "the activation does not search again";
}

TEST_F(PersonDialog, EachInvalidEntryIsReportedAndKeepsTheDialogOpen) {
    InTempDir temp;
    // taken.spoR and csvonly.csv make the names "taken" and "csvonly" collide, through the .spoR
    // and the .csv file respectively.
    std::ofstream(temp.dir / "Data" / "taken.spoR") << "x";
    std::ofstream(temp.dir / "Data" / "csvonly.csv") << "x";
    const wxString badName = "File names do not accept any character of the following line:\r\n"
                             "  *  ?  :  \"  \\  /  <  >  |  \r\n"
                             "Please input a valid file name.";
    const struct {
        const char* what;
        std::function<void(PersonDialog&)> enter;
        wxString message;
        wxString caption;
    } cases[] = {
        {"colon in file name", [](PersonDialog& t) { t.Edit("WxEditFile")->ChangeValue("rec:1"); },
         badName, "Input error"},
        {"slash in person name",
         [](PersonDialog& t) {
             t.Edit("WxEdit_NAME")->ChangeValue("A/B");
             // The update lets the recording name follow the person name, so the slash reaches the
             // file name check and gets the same message.
             t.NameUpdate();
         },
         badName, "Input error"},
        {"age 0", [](PersonDialog& t) { t.Edit("WxEdit_Age")->ChangeValue("0"); }, "Invalid age!",
         "Input error"},
        {"age -3", [](PersonDialog& t) { t.Edit("WxEdit_Age")->ChangeValue("-3"); }, "Invalid age!",
         "Input error"},
        {"age 12a", [](PersonDialog& t) { t.Edit("WxEdit_Age")->ChangeValue("12a"); },
         "Invalid age!", "Input error"},
        {"height x", [](PersonDialog& t) { t.Edit("WxEdit_Height")->ChangeValue("x"); },
         "Invalid height!", "Input error"},
        {"weight beyond the header's range",
         [](PersonDialog& t) { t.Edit("WxEdit_Weight")->ChangeValue("99999999999"); },
         "Invalid weight!", "Input error"},
        {"no port", [](PersonDialog&) {}, "Connection error : invalid COM number!", ""},
        {"no model",
         [](PersonDialog& t) {
             t.Get<wxComboBox>("WxComboBox1")->Append("COM4");
             t.Get<wxComboBox>("WxComboBox1")->SetSelection(0);
         },
         "Device Error, Please Choose Your Device Model.", ""},
        {"review without file",
         [](PersonDialog& t) {
             t.Get<wxComboBox>("WxComboBox3")->SetSelection(0);
             t.ChooseReview("");
         },
         "Please enter a file name.", ""},
        {"recording exists",
         [](PersonDialog& t) {
             t.Get<wxComboBox>("WxComboBox1")->Append("COM4");
             t.Get<wxComboBox>("WxComboBox1")->SetSelection(0);
             t.Get<wxComboBox>("WxComboBox3")->SetSelection(0);
             t.Edit("WxEditFile")->ChangeValue("taken");
         },
         "File already exists, please use another file name.", ""},
        {"copy exists",
         [](PersonDialog& t) {
             t.Get<wxComboBox>("WxComboBox1")->Append("COM4");
             t.Get<wxComboBox>("WxComboBox1")->SetSelection(0);
             t.Get<wxComboBox>("WxComboBox3")->SetSelection(0);
             t.Edit("WxEditFile")->ChangeValue("csvonly");
         },
         "File already exists, please use another file name.", ""},
        {"name too long for the file system",
         [](PersonDialog& t) {
             t.Get<wxComboBox>("WxComboBox1")->Append("COM4");
             t.Get<wxComboBox>("WxComboBox1")->SetSelection(0);
             t.Get<wxComboBox>("WxComboBox3")->SetSelection(0);
             // A run of 240 'n' characters, which the dialog reports as too long for the file
             // system.
             t.Edit("WxEditFile")->ChangeValue(wxString('n', 240));
         },
         "The recording name is too long for the file system.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh dialog with return code 0, so a code other than 0 afterwards
        // would mean Ok ended the dialog.
        dialog = std::make_unique<NewPersonDlg>(nullptr);
        dialog->SetReturnCode(0);
        c.enter(*this);
        // The catcher is made after enter, so only the messages raised by Ok count.
        guitest::MessageCatcher messages;
        Ok();
        // Exactly one message: the checks stop at the first failure.
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, c.message);
        EXPECT_EQ(messages.Messages()[0].caption, c.caption);
        EXPECT_TRUE(messages.Messages()[0].style & wxOK);
        EXPECT_EQ(dialog->GetReturnCode(), 0);
    }
}

TEST_F(PersonDialog, EmptyNumbersAndAPortInReviewModeAreAccepted) {
    // Empty age, height and weight pass; review mode needs no port.
    Get<wxComboBox>("WxComboBox3")->SetSelection(0);
    ChooseReview("/data/night.spoR");
    guitest::MessageCatcher messages;
    Ok();
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    // Review mode reports port 0, and the file name is the review path as typed.
    EXPECT_EQ(dialog->GetComNumber(), 0);
    EXPECT_EQ(dialog->GetFileName(), "/data/night.spoR");
}

TEST_F(PersonDialog, WithoutSaveNoFileIsChecked) {
    InTempDir temp;
    std::ofstream(temp.dir / "Data" / "taken.spoR") << "x";
    Get<wxComboBox>("WxComboBox1")->Append("COM7");
    Get<wxComboBox>("WxComboBox1")->SetSelection(0);
    Get<wxComboBox>("WxComboBox3")->SetSelection(0);
    Edit("WxEditFile")->ChangeValue("taken");
    Get<wxCheckBox>("wxCheckSave")->SetValue(false);
    wxCommandEvent click(wxEVT_CHECKBOX, NewPersonDlg::ID_WXCHECKSAVE);
    // The event is sent by hand after SetValue. Unchecking Save disables the file box, so the
    // existing "taken" recording is not checked.
    dialog->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(Edit("WxEditFile")->IsEnabled());
    guitest::MessageCatcher messages;
    Ok();
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_FALSE(dialog->GetSaveChoice());
    EXPECT_EQ(dialog->GetComNumber(), 7);
}

TEST_F(PersonDialog, TheRecordingNameFollowsThePersonName) {
    auto file = [this] { return Edit("WxEditFile")->GetValue(); };
    // The name part of a proposed recording name "<name>_YYYYMMDDhhmm".
    auto stem = [&file] {
        // Matches a proposed name of the form stem, underscore, twelve digits. "Anna_" followed by
        // twelve digits gives "Anna". Without a match "<no stamp>" comes back, so the comparisons
        // fail visibly.
        wxRegEx stamped("^(.*)_[0-9]{12}$");
        return stamped.Matches(file()) ? stamped.GetMatch(file(), 1) : wxString("<no stamp>");
    };
    NameUpdate(); // an empty box is filled at once
    EXPECT_EQ(stem(), "");
    // With no person name the box holds "_" and the stamp, and its date digits are today's.
    EXPECT_TRUE(file().StartsWith(wxDateTime::Now().Format("_%Y%m%d"))) << file();

    Edit("WxEdit_NAME")->ChangeValue("Anna");
    NameUpdate();
    EXPECT_EQ(stem(), "Anna");

    // A name typed by hand stays until the person name changes.
    Edit("WxEditFile")->ChangeValue("mine");
    NameUpdate();
    // The hand-typed name survives an update while the person name stays the same.
    EXPECT_EQ(file(), "mine");
    Edit("WxEdit_NAME")->ChangeValue("Anna B");
    NameUpdate();
    // A changed person name replaces the hand-typed recording name with a new proposal.
    EXPECT_EQ(stem(), "Anna B");
    // Emptied, the box is refilled at once.
    Edit("WxEditFile")->ChangeValue("");
    NameUpdate();
    EXPECT_EQ(stem(), "Anna B");
}

TEST_F(PersonDialog, ModeButtonsSwitchWhichControlsWork) {
    // In review mode only Find File and the review box work. Every person, connection and save
    // control is off.
    ChooseReview("");
    EXPECT_TRUE(Get<wxButton>("WxButton_FindFile")->IsEnabled());
    EXPECT_TRUE(Edit("WxEdit_ReviewFile")->IsEnabled());
    for (const char* name :
         {"WxEdit_NAME", "WxEdit_Age", "WxEdit_Height", "WxEdit_Weight", "WxEdit5", "WxEditFile"})
        EXPECT_FALSE(Edit(name)->IsEnabled()) << name;
    for (const char* name : {"WxComboBox1", "WxComboBox2", "WxComboBox3"})
        EXPECT_FALSE(Get<wxComboBox>(name)->IsEnabled()) << name;
    EXPECT_FALSE(Get<wxCheckBox>("wxCheckSave")->IsEnabled());

    Get<wxRadioButton>("WxRadioButton1")->SetValue(true);
    wxCommandEvent radio(wxEVT_RADIOBUTTON, NewPersonDlg::ID_WXRADIOBUTTON1);
    // Switching back by hand to New Session turns the person and connection controls on again.
    dialog->GetEventHandler()->ProcessEvent(radio);
    EXPECT_FALSE(Get<wxButton>("WxButton_FindFile")->IsEnabled());
    EXPECT_TRUE(Edit("WxEdit_NAME")->IsEnabled());
    EXPECT_TRUE(Get<wxComboBox>("WxComboBox1")->IsEnabled());

    // Find File opens the chooser; a cancelled chooser leaves the box as it was.
    ChooseReview("/old.spoR");
    int shown = 0;
    NewPersonDlg::SetFileChooser([&shown](wxFileDialog&) {
        ++shown;
        return wxString();
    });
    guitest::Click(Get<wxButton>("WxButton_FindFile"));
    EXPECT_EQ(shown, 1);
    // The chooser ran once and returned empty, so the old path stays.
    EXPECT_EQ(Edit("WxEdit_ReviewFile")->GetValue(), "/old.spoR");
}

TEST_F(PersonDialog, UserInformationShowsOnlyThePersonData) {
    RecordingHeader header;
    header.name = u"Anna";
    header.age = 41;
    // Height 0 is shown as an empty box below.
    header.height = 0; // not given
    header.weight = 60;
    header.sex = RecordingHeader::kSexMale;
    header.comments = u"night study";
    const int heightBefore = dialog->GetClientSize().y;
    // SetEditOnly fills the person fields from the header and hides the connection and review
    // controls. It relabels the session group, moves the buttons up to y 400, shrinks the client
    // height to 480 and makes Cancel the default button.
    dialog->SetEditOnly(header);
    for (const char* name : {"WxRadioButton1", "WxRadioButton2", "WxEdit_ReviewFile",
                             "WxButton_FindFile", "WxComboBox1", "WxComboBox3", "WxStaticText7",
                             "wxCheckSave", "WxEditFile", "WxStaticText6"})
        EXPECT_FALSE(Find<wxWindow>(dialog.get(), name)->IsShown()) << name;
    EXPECT_FALSE(dialog->FindWindow(NewPersonDlg::ID_GROUPREVIEW)->IsShown());
    EXPECT_EQ(dialog->FindWindow(NewPersonDlg::ID_GROUPSESSION)->GetLabel(), "User Information");
    EXPECT_EQ(Get<wxButton>("WxButton1")->GetPosition(), wxPoint(172, 400));
    EXPECT_EQ(Get<wxButton>("WxButtonCancel")->GetPosition(), wxPoint(426, 400));
    EXPECT_EQ(dialog->GetClientSize().y, 480);
    EXPECT_NE(heightBefore, 480);
    EXPECT_EQ(dialog->GetDefaultItem(), Get<wxButton>("WxButtonCancel"));
    EXPECT_EQ(Edit("WxEdit_NAME")->GetValue(), "Anna");
    EXPECT_EQ(Edit("WxEdit_Age")->GetValue(), "41");
    EXPECT_EQ(Edit("WxEdit_Height")->GetValue(), "");
    EXPECT_EQ(Edit("WxEdit_Weight")->GetValue(), "60");
    EXPECT_EQ(Edit("WxEdit5")->GetValue(), "night study");
    EXPECT_EQ(Get<wxComboBox>("WxComboBox2")->GetValue(), "Male");

    // No port search, and Ok ends after the number checks: no port, model or file needed.
    guitest::MessageCatcher messages;
    Activate();
    guitest::Flush();
    // In this mode an activation runs no port search.
    EXPECT_EQ(searches, 0);
    // Weight 0 is rejected, as age 0 is. The next OK passes with 61.
    Edit("WxEdit_Weight")->ChangeValue("0");
    Ok();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Invalid weight!");
    Edit("WxEdit_Weight")->ChangeValue("61");
    Ok();
    // Still one message: the second OK raised none and ended the dialog.
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_EQ(dialog->GetPerson().weight, u"61");
    EXPECT_EQ(dialog->GetPerson().sex, u"Male");
}

TEST_F(PersonDialog, CancelAndTheCloseBoxEndWithoutOk) {
    guitest::Click(Get<wxButton>("WxButtonCancel"));
    EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL);
    dialog = std::make_unique<NewPersonDlg>(nullptr);
    dialog->SetReturnCode(0);
    // Close() stands in for the close box and, like Cancel, leaves wxID_CANCEL.
    dialog->Close();
    EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL);
}
