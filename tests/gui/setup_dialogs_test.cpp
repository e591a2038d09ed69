// The analysis parameters and display setup dialogs.
#include "analysis/param_setup_dlg.h"
#include "display/display_setup_dlg.h"
#include "gui_test_util.h"

#include <gtest/gtest.h>
#include <memory>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using guitest::Find;

namespace {

// Names of the five parameter fields, in the order the invalid-field cases index them.
const char* kParamFields[] = {"WxEditSpo2Change", "WxEditSpo2Count", "WxEditSpo2Red",
                              "WxEditPulseChange", "WxEditPulseCount"};

wxTextCtrl* Field(wxWindow* dialog, const char* name) {
    // A missing control is reported under its name, and the null pointer is still returned to the
    // caller.
    auto* field = Find<wxTextCtrl>(dialog, name);
    EXPECT_NE(field, nullptr) << name;
    return field;
}

} // namespace

TEST(ParamSetupDialog, StartsWithTheDefaultsInItsLayout) {
    CParamSetupDlg dialog(nullptr);
    // Each control's name, window id, position in the dialog and starting text; the five text
    // fields carry the default parameters.
    const struct {
        const char* name;
        int id;
        wxPoint pos;
        const char* text;
    } controls[] = {
        {"WxStaticSpo2Change", 1001, {20, 40}, "Drop For Event (%)"},
        {"WxStaticSpo2Duration", 1002, {20, 75}, "Minimum Event Duration (sec)"},
        {"WxStaticRedLine", 1009, {20, 110}, "Desaturation Criteria Level (%)"},
        {"WxStaticRateChange", 1003, {20, 190}, "Rate Change For Event"},
        {"WxStaticPulseDuration", 1004, {20, 225}, "Minimum Event Duration (sec)"},
        {"WxEditSpo2Change", 1012, {220, 40}, "4"},
        {"WxEditSpo2Count", 1013, {220, 75}, "10"},
        {"WxEditSpo2Red", 1014, {220, 110}, "88"},
        {"WxEditPulseChange", 1015, {220, 190}, "6"},
        {"WxEditPulseCount", 1016, {220, 225}, "8"},
        {"WxBtnOk", 1010, {340, 40}, "Ok"},
        {"WxBtnCancel", 1011, {340, 90}, "Cancel"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        wxWindow* control = Find<wxWindow>(&dialog, c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetId(), c.id);
        EXPECT_EQ(control->GetPosition(), c.pos);
        // Text fields are compared by their value and all other controls by their label; only text
        // fields must be right-aligned.
        auto* field = dynamic_cast<wxTextCtrl*>(control);
        EXPECT_EQ(field ? field->GetValue() : control->GetLabel(), c.text);
        if (field) {
            EXPECT_TRUE(field->HasFlag(wxTE_RIGHT));
        }
    }
    EXPECT_EQ(dialog.GetSize(), wxSize(450, 310));
    // Ids 1007 and 1008 head the two groups of parameters.
    EXPECT_EQ(dialog.FindWindow(1007)->GetLabel(), "SpO2 Parameters");
    EXPECT_EQ(dialog.FindWindow(1008)->GetLabel(), "Pulse Rate Parameters");
}

TEST(ParamSetupDialog, ValuesGoInAndComeBackInOrder) {
    CParamSetupDlg dialog(nullptr);
    dialog.SetValues({5, 12, 90, 0, 3});
    // The vector starts with a 99, so an equal result shows that GetValues replaces what was
    // there.
    std::vector<int> values{99};
    ASSERT_TRUE(dialog.GetValues(values));
    EXPECT_EQ(values, (std::vector<int>{5, 12, 90, 0, 3})); // 0 is a valid value
    guitest::Click(Find<wxButton>(&dialog, "WxBtnOk"));
    // Ok ends the dialog with return code 1.
    EXPECT_EQ(dialog.GetReturnCode(), 1);

    CParamSetupDlg cancelled(nullptr);
    guitest::Click(Find<wxButton>(&cancelled, "WxBtnCancel"));
    EXPECT_EQ(cancelled.GetReturnCode(), 0);
    CParamSetupDlg closed(nullptr);
    // Closing from the window frame turns a return code of 7 into 0, the same as Cancel.
    closed.SetReturnCode(7);
    closed.Close();
    EXPECT_EQ(closed.GetReturnCode(), 0);
}

TEST(ParamSetupDialog, TheFirstInvalidFieldIsNamedAndSelected) {
    // Each case breaks one field by index into kParamFields. The expected label is the text beside
    // that field, and field 4 shares its label with the SpO2 duration.
    const struct {
        int field;
        const char* text;
        const char* label;
    } cases[] = {
        {0, "-1", "Drop For Event (%)"},
        {0, "abc", "Drop For Event (%)"},
        {2, "", "Desaturation Criteria Level (%)"},
        {3, "7.5", "Rate Change For Event"},
        {4, "99999999999", "Minimum Event Duration (sec)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CParamSetupDlg dialog(nullptr);
        dialog.Show(); // focus and selection need a shown window
        wxTextCtrl* field = Field(&dialog, kParamFields[c.field]);
        field->ChangeValue(c.text);
        // PulseCount, the last field, is also made invalid with "x" in every case but its own. The
        // single message then shows that only the first invalid field is reported.
        Field(&dialog, "WxEditPulseCount")->ChangeValue(c.field == 4 ? c.text : "x");
        guitest::MessageCatcher messages;
        guitest::Click(Find<wxButton>(&dialog, "WxBtnOk"));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text,
                  wxString("Invalid input for \"") + c.label + "\". ! ");
        EXPECT_EQ(messages.Messages()[0].caption, "Input error");
        EXPECT_TRUE(messages.Messages()[0].style & wxICON_ERROR);
        EXPECT_EQ(dialog.GetReturnCode(), 0);
        // The invalid field's whole text must be selected, from 0 to its length.
        long from = -1, to = -1;
        field->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, static_cast<long>(field->GetValue().length()));
        // Reading the values tells no one but fails too.
        std::vector<int> values{1};
        // GetValues returns false and empties the vector without showing a second message.
        EXPECT_FALSE(dialog.GetValues(values));
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(messages.Messages().size(), 1u);
        dialog.Hide();
    }
}

TEST(DisplaySetupDialog, ShowsTheStoredLength) {
    // 90000 seconds shows as 1:0 like 3600, and 59 seconds as 0:0; -1 checks all data and disables
    // the hour field.
    const struct {
        int seconds;
        const char* hours;
        const char* minutes;
        bool allData;
    } cases[] = {
        {3600, "1", "0", false}, {90000, "1", "0", false}, {5400, "1", "30", false},
        {59, "0", "0", false},   {0, "0", "0", false},     {-1, "0", "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        CDisplaySetupDlg dialog(nullptr);
        dialog.SetInterval(c.seconds);
        EXPECT_EQ(Field(&dialog, "WxEditHour")->GetValue(), c.hours);
        EXPECT_EQ(Field(&dialog, "WxEditMin")->GetValue(), c.minutes);
        EXPECT_EQ(Find<wxCheckBox>(&dialog, "WxCheckBoxAllData")->GetValue(), c.allData);
        EXPECT_EQ(Field(&dialog, "WxEditHour")->IsEnabled(), !c.allData);
    }
    CDisplaySetupDlg dialog(nullptr);
    // A freshly built dialog is checked for its size, title, label text, checkbox position and the
    // minutes field's id.
    EXPECT_EQ(dialog.GetSize(), wxSize(355, 172));
    EXPECT_EQ(dialog.GetTitle(), "Display Setup");
    EXPECT_EQ(Find<wxStaticText>(&dialog, "WxStaticTimeInterval")->GetLabel(),
              "Time Interval ( HH : MM )");
    EXPECT_EQ(Find<wxWindow>(&dialog, "WxCheckBoxAllData")->GetPosition(), wxPoint(258, 27));
    EXPECT_EQ(Find<wxWindow>(&dialog, "WxEditMin")->GetId(), 1004);
}

TEST(DisplaySetupDialog, OkGivesSecondsOrAllDataAndReportsBadNumbers) {
    // result is the return code when the dialog ends; message is the text of the one error box
    // when it does not.
    const struct {
        const char* hours;
        const char* minutes;
        bool allData;
        int result;          // when no message
        const char* message; // empty: the dialog ends
    } cases[] = {
        {"1", "30", false, 5400, ""},
        {"0", "90", false, 5400, ""},
        {"0", "0", false, 0, ""},
        {"x", "y", true, -1, ""},
        {"", "10", false, 0, "Please input valid number for hour."},
        {"-1", "10", false, 0, "Please input valid number for hour."},
        {"99999999", "0", false, 0, "Please input valid number for hour."},
        {"2", "x", false, 0, "Please input valid number for minute."},
        {"2", "-5", false, 0, "Please input valid number for minute."},
    };
    // 0:90 gives 5400 like 1:30, so minutes above 59 are accepted and added. With all data
    // checked, bad texts raise no message and the result is -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(wxString(c.hours) + ":" + c.minutes);
        CDisplaySetupDlg dialog(nullptr);
        // 12345 stays as the return code only if the dialog did not end, so it tells a rejected Ok
        // from an accepted one.
        dialog.SetReturnCode(12345);
        Field(&dialog, "WxEditHour")->ChangeValue(c.hours);
        Field(&dialog, "WxEditMin")->ChangeValue(c.minutes);
        Find<wxCheckBox>(&dialog, "WxCheckBoxAllData")->SetValue(c.allData);
        guitest::MessageCatcher messages;
        guitest::Click(Find<wxButton>(&dialog, "WxBtnOk"));
        if (*c.message) {
            ASSERT_EQ(messages.Messages().size(), 1u);
            EXPECT_EQ(messages.Messages()[0].text, c.message);
            EXPECT_EQ(messages.Messages()[0].caption, "Message");
            EXPECT_EQ(dialog.GetReturnCode(), 12345);
        } else {
            EXPECT_TRUE(messages.Messages().empty());
            EXPECT_EQ(dialog.GetReturnCode(), c.result);
        }
    }
}

TEST(DisplaySetupDialog, AllDataDisablesTheFieldsAndCancelGivesZero) {
    CDisplaySetupDlg dialog(nullptr);
    dialog.SetInterval(5400);
    auto* all = Find<wxCheckBox>(&dialog, "WxCheckBoxAllData");
    all->SetValue(true);
    // SetValue alone sends no checkbox event, so the event is passed to the handler by hand.
    wxCommandEvent click(wxEVT_CHECKBOX, CDisplaySetupDlg::ID_WXCHECKBOXALLDATA);
    dialog.GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(Field(&dialog, "WxEditHour")->IsEnabled());
    EXPECT_FALSE(Field(&dialog, "WxEditMin")->IsEnabled());
    // Unchecking enables the fields again, with the 1:30 from 5400 seconds still in them.
    all->SetValue(false);
    dialog.GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(Field(&dialog, "WxEditMin")->IsEnabled());
    EXPECT_EQ(Field(&dialog, "WxEditMin")->GetValue(), "30"); // the texts are kept

    guitest::Click(Find<wxButton>(&dialog, "WxBtnCancel"));
    EXPECT_EQ(dialog.GetReturnCode(), 0);
    CDisplaySetupDlg closed(nullptr);
    // Closing turns the return code into 0, as in the parameter dialog.
    closed.SetReturnCode(5);
    closed.Close();
    EXPECT_EQ(closed.GetReturnCode(), 0);
}
