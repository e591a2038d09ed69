/*
 * Drives the print settings dialog through its widgets, found by name. Select checks a radio
 * button and delivers its event by hand, and Press clicks a button and reads back the return code
 * it left. The tests cover layout and the default choice, the return code for each report type and
 * button, the thumbnail swap on selection, and how the graph setting dialog, answered by a script,
 * writes into the ranges given to the constructor.
 */
#include "display/graph_setting.h"
#include "gui_test_util.h"
#include "report/print_option_dlg.h"
#include "ui/modal_dialog.h"

#include <gtest/gtest.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

namespace {

// wxRadioButton::SetValue emits no wxEVT_RADIOBUTTON, so the event the dialog listens for is built
// and sent here, with SetInt(1) marking the button as checked the way a click would.
void Select(wxWindow* dialog, const char* name) {
    auto* radio = guitest::Find<wxRadioButton>(dialog, name);
    ASSERT_TRUE(radio);
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
}

// Setting -1 first means a button that sets no code reads as -1, not as the code left by an
// earlier press on the same dialog.
int Press(PrintOptionDlg& dialog, const char* button) {
    dialog.SetReturnCode(-1);
    guitest::Click(guitest::Find<wxWindow>(&dialog, button));
    return dialog.GetReturnCode();
}

} // namespace

TEST(PrintOptionDlg, LayoutAndDefaults) {
    report::DisplayRanges ranges = report::kDefaultDisplayRanges;
    PrintOptionDlg dialog(nullptr, ranges);
    EXPECT_EQ(dialog.GetTitle(), "Print Settings");
    EXPECT_EQ(dialog.GetClientSize(), wxSize(450, 360));
    struct Expect {
        const char* name;
        int id;
        wxPoint pos;
        const char* label;
    };
    const Expect expected[] = {
        {"WxRadioButton1", 1001, {40, 30}, "Summary Report"},
        {"WxRadioButton2", 1002, {40, 60}, "Full Study Report"},
        {"WxRadioButton3", 1003, {40, 90}, "OxiMetry Report"},
        {"WxRadioButton4", 1004, {40, 120}, "Strip Chart Report"},
        {"WxBtnGraphSetting", 1010, {40, 220}, "Graph Setting"},
        {"WxButton1", 1006, {40, 280}, "Print"},
        {"WxButton2", 1007, {190, 280}, "Preview"},
        {"WxButton3", 1008, {340, 280}, "Cancel"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        auto* window = guitest::Find<wxWindow>(&dialog, e.name);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->GetId(), e.id);
        EXPECT_EQ(window->GetPosition(), e.pos);
        EXPECT_EQ(window->GetLabel(), e.label);
        EXPECT_EQ(window->GetFont().GetFaceName(), "Tahoma");
    }
    EXPECT_EQ(guitest::Find<wxWindow>(&dialog, "WxRadioButton4")->GetToolTipText(),
              "Analysis current screen data");
    EXPECT_TRUE(guitest::Find<wxRadioButton>(&dialog, "WxRadioButton1")->GetValue());
    auto* picture = guitest::Find<wxStaticBitmap>(&dialog, "staticBitmap");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetId(), 1009);
    EXPECT_EQ(picture->GetPosition(), wxPoint(240, 20));
    EXPECT_EQ(picture->GetBitmap().GetSize(), wxSize(170, 240));
}

TEST(PrintOptionDlg, ResultCodes) {
    report::DisplayRanges ranges = report::kDefaultDisplayRanges;
    {
        PrintOptionDlg dialog(nullptr, ranges);
        EXPECT_EQ(Press(dialog, "WxButton2"), 128); // Preview on open: Summary
    }
    {
        PrintOptionDlg dialog(nullptr, ranges);
        Select(&dialog, "WxRadioButton2");
        EXPECT_EQ(dialog.GetSelectedType(), 3);
        EXPECT_EQ(Press(dialog, "WxButton1"), 67); // Full Study, print
    }
    // Radio order and type numbers differ: the third and fourth buttons are types 1 and 2, and the
    // second is type 3.
    const struct {
        const char* radio;
        int type;
    } types[] = {
        {"WxRadioButton1", 0}, {"WxRadioButton3", 1}, {"WxRadioButton4", 2}, {"WxRadioButton2", 3}};
    for (const auto& t : types) {
        PrintOptionDlg dialog(nullptr, ranges);
        Select(&dialog, t.radio);
        // Print adds 64 to the selected type and Preview adds 128, while Cancel gives 0. Several
        // presses work on one dialog because Press resets the code each time.
        EXPECT_EQ(Press(dialog, "WxButton1"), 64 + t.type);
        EXPECT_EQ(Press(dialog, "WxButton2"), 128 + t.type);
        EXPECT_EQ(Press(dialog, "WxButton3"), 0);
        // Closing the dialog, as its close box does, must also end with code 0. The -1 set here
        // shows whether Close set the code.
        dialog.SetReturnCode(-1);
        dialog.Close();
        EXPECT_EQ(dialog.GetReturnCode(), 0);
    }
}

TEST(PrintOptionDlg, RadioShowsThatTypesThumbnail) {
    report::DisplayRanges ranges = report::kDefaultDisplayRanges;
    PrintOptionDlg dialog(nullptr, ranges);
    auto* picture = guitest::Find<wxStaticBitmap>(&dialog, "staticBitmap");
    const wxImage summary = picture->GetBitmap().ConvertToImage();
    Select(&dialog, "WxRadioButton4");
    const wxImage strip = picture->GetBitmap().ConvertToImage();
    ASSERT_EQ(strip.GetSize(), summary.GetSize());
    // 170 * 240 * 3 = 122400 bytes is the RGB data of a 170 x 240 image, and the size check above
    // keeps both buffers that long.
    EXPECT_NE(memcmp(strip.GetData(), summary.GetData(), 170 * 240 * 3), 0);
    Select(&dialog, "WxRadioButton1");
    const wxImage again = picture->GetBitmap().ConvertToImage();
    EXPECT_EQ(memcmp(again.GetData(), summary.GetData(), 170 * 240 * 3), 0);
}

TEST(PrintOptionDlg, GraphSettingEditsTheFramesRanges) {
    report::DisplayRanges ranges = report::kDefaultDisplayRanges;
    // The dialog writes into the caller's ranges object, so the checks below read this local
    // variable directly.
    PrintOptionDlg dialog(nullptr, ranges);
    // OK with new values stores them, even when the print settings are then cancelled.
    {
        // The answerer handles the modal dialog opened by the graph setting button and returns the
        // code it ends with. It is scoped to this block, so the second block installs its own.
        guitest::ModalAnswerer script([](wxDialog& shown) {
            auto* graph = dynamic_cast<GraphSetting*>(&shown);
            EXPECT_TRUE(graph);
            auto* max = guitest::Find<wxTextCtrl>(graph, "ID_TEXTCTRL1");
            EXPECT_EQ(max->GetValue(), "100"); // filled with the frame's ranges
            max->SetValue("95");
            guitest::Find<wxTextCtrl>(graph, "ID_TEXTCTRL4")->SetValue("40");
            guitest::Click(guitest::Find<wxWindow>(graph, "ID_BUTTON1"));
            return graph->GetReturnCode();
        });
        guitest::Click(guitest::Find<wxWindow>(&dialog, "WxBtnGraphSetting"));
    }
    // Only the first and fourth values were edited, and the other two keep their
    // kDefaultDisplayRanges values.
    EXPECT_EQ(ranges, (report::DisplayRanges{95, 70, 120, 40}));
    EXPECT_EQ(Press(dialog, "WxButton3"), 0);
    EXPECT_EQ(ranges, (report::DisplayRanges{95, 70, 120, 40}));

    // Cancel in the graph setting keeps them.
    {
        guitest::ModalAnswerer script([](wxDialog& shown) {
            // Pressing ID_BUTTON2 ends the dialog without storing, so the 80 typed here never
            // reaches ranges.
            guitest::Find<wxTextCtrl>(&shown, "ID_TEXTCTRL1")->SetValue("80");
            guitest::Click(guitest::Find<wxWindow>(&shown, "ID_BUTTON2"));
            return shown.GetReturnCode();
        });
        guitest::Click(guitest::Find<wxWindow>(&dialog, "WxBtnGraphSetting"));
    }
    EXPECT_EQ(ranges, (report::DisplayRanges{95, 70, 120, 40}));
}
