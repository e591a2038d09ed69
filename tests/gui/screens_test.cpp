// Pictures of the main window and the dialogs, written to the test output folder for a person
// to look at (tests/gui/gui_test_util.h, Snapshot).
#include "../support/recording_files.h"
#include "../support/temp_dir.h"
#include "analysis/param_setup_dlg.h"
#include "device/new_person_dlg.h"
#include "display/display_setup_dlg.h"
#include "frame/oxalune_frm.h"
#include "gui_test_util.h"
#include "i18n/language.h"
#include "i18n/texts.h"
#include "report/print_option_dlg.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/print.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;

namespace {

// A night of plausible values with a few desaturations and a stretch without reading.
std::string NightFile(int samples) {
    // The header starts from the example person and gets this night's sample count and start time.
    RecordingHeader header = testfiles::ExamplePerson();
    header.sampleCount = samples;
    header.startTime = u"08/15/12 22:30:15";
    std::vector<testfiles::Pair> pairs;
    for (int i = 0; i < samples; ++i) {
        // SpO2 steps between 96 and 98, changing every 37 samples.
        int spo2 = 96 + (i / 37) % 3;
        // In each block of 900 samples, a dip from 601 to 659 is deepest at 630, where 8 × 30 / 30
        // = 8 points come off; at 615 it is 8 × 15 / 30 = 4.
        if (i % 900 > 600 && i % 900 < 660)
            spo2 -= 8 * (30 - std::abs(i % 900 - 630)) / 30;
        // Pulse steps from 62 to 70 every 53 samples. It is 12 higher from 621 to 679 of each
        // block of 900, overlapping the dip's second half.
        int pulse = 62 + (i / 53) % 9 + ((i % 900 > 620 && i % 900 < 680) ? 12 : 0);
        // Samples 2001 to 2059 hold zero for both values, which is the stretch without reading.
        if (i > 2000 && i < 2060)
            spo2 = pulse = 0;
        // Each pair is stored pulse first, then SpO2.
        pairs.push_back({static_cast<std::uint8_t>(pulse), static_cast<std::uint8_t>(spo2)});
    }
    return testfiles::RecordingBytes(header, pairs);
}

struct Screens : ::testing::Test {
    void SetUp() override {
        // Every test starts with a port search that succeeds and reports port 3, so the session
        // dialog shows a fixed port list.
        NewPersonDlg::SetPortSearch([](std::vector<int32_t>& ports) {
            ports = {3};
            return true;
        });
    }
    void TearDown() override {
        // An empty function removes the replacement so it does not reach tests outside this
        // fixture; pending GUI work is then flushed.
        NewPersonDlg::SetPortSearch({});
        guitest::Flush();
    }
};

} // namespace

TEST_F(Screens, MainWindowWithoutSession) {
    // The frame is a top-level window, so it is created with new and ended with Destroy rather
    // than deleted.
    auto* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    frame->Show();
    guitest::Snapshot(frame, "main_no_session");
    frame->Destroy();
}

TEST_F(Screens, MainWindowWithARecording) {
    testutil::TempDir dir;
    const fs::path file = dir / "night.spoR";
    // Three hours of samples are written to a file in the temporary folder, which the frame then
    // opens read-only.
    std::ofstream(file, std::ios::binary) << NightFile(3 * 3600);
    auto* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    frame->SetSize(800, 600);
    frame->Show();
    ASSERT_TRUE(frame->OpenRecording(file, recording::OpenMode::ReadOnly));
    // An excluded segment is added to the first slot's store so that it shows in the snapshots.
    frame->Slot(0).store->EditExcludedSegment(1500, 300);
    frame->SetTimeLength(0);
    guitest::Snapshot(frame, "main_recording_hour");
    // The ten-minutes button is pressed by sending its command event straight to the frame's
    // handler.
    wxCommandEvent minutes(wxEVT_BUTTON, OxaluneFrm::ID_TENMINUTES);
    frame->GetEventHandler()->ProcessEvent(minutes);
    frame->MoveTrend(2);
    guitest::Snapshot(frame, "main_recording_ten_minutes");
    frame->SetSize(600, 400);
    guitest::Snapshot(frame, "main_recording_small");
    frame->Destroy();
}

TEST_F(Screens, SessionDialog) {
    // This test's port list of 16 replaces the fixture's; TearDown clears it.
    NewPersonDlg::SetPortSearch([](std::vector<int32_t>& ports) {
        ports = {16};
        return true;
    });
    NewPersonDlg dialog(nullptr, 1, "New Session");
    dialog.Show();
    guitest::Snapshot(&dialog, "dialog_new_session");
    // Choosing the second radio button and leaving connection mode shows the review file field,
    // which is then filled with a path.
    guitest::Find<wxRadioButton>(&dialog, "WxRadioButton2")->SetValue(true);
    dialog.SetConnectionMode(false);
    guitest::Find<wxTextCtrl>(&dialog, "WxEdit_ReviewFile")
        ->ChangeValue("/home/anna/Data/night.spoR");
    guitest::Snapshot(&dialog, "dialog_new_session_review");
    dialog.Hide();
}

TEST_F(Screens, UserInformationDialog) {
    NewPersonDlg dialog(nullptr, 1, "User Information");
    dialog.SetEditOnly(testfiles::ExamplePerson());
    dialog.Show();
    guitest::Snapshot(&dialog, "dialog_user_information");
    dialog.Hide();
}

TEST_F(Screens, AnalysisAndDisplayDialogs) {
    CParamSetupDlg params(nullptr);
    params.Show();
    guitest::Snapshot(&params, "dialog_analysis_parameters");
    params.Hide();
    CDisplaySetupDlg display(nullptr);
    // 12 × 3600 + 45 × 60 = 45900 seconds.
    display.SetInterval(12 * 3600 + 45 * 60);
    display.Show();
    guitest::Snapshot(&display, "dialog_display_setup");
    display.Hide();
}

TEST_F(Screens, DialogsInGerman) {
    const std::string german = std::string(OXALUNE_LOCALE_DIR) + "/Deutsch.lng";
    // The path is widened byte by byte into a UTF-16 string for the loader.
    ASSERT_EQ(i18n::LoadLanguageFile(std::u16string(german.begin(), german.end())),
              i18n::LanguageLoad::Loaded);
    {
        report::DisplayRanges ranges = report::kDefaultDisplayRanges;
        PrintOptionDlg print(nullptr, ranges);
        print.Show();
        guitest::Snapshot(&print, "dialog_print_settings_de");
        print.Hide();
    }
    {
        NewPersonDlg session(nullptr, 1, "Neue Sitzung");
        session.Show();
        guitest::Snapshot(&session, "dialog_new_session_de");
        session.Hide();
    }
    {
        CDisplaySetupDlg display(nullptr);
        // -1 checks all data, so the time fields appear disabled in the picture.
        display.SetInterval(-1);
        display.Show();
        guitest::Snapshot(&display, "dialog_display_setup_de");
        display.Hide();
    }
    // Clearing the loaded texts keeps German out of the tests that run after this one.
    i18n::CurrentTexts().clear();
}

TEST_F(Screens, PrintSettingsDialog) {
    report::DisplayRanges ranges = report::kDefaultDisplayRanges;
    PrintOptionDlg print(nullptr, ranges);
    print.Show();
    guitest::Snapshot(&print, "dialog_print_settings");
    print.Hide();
}

TEST_F(Screens, PrintPreviewOfARecording) {
    // The process id in the name keeps runs at the same time from sharing one file.
    const fs::path file = fs::temp_directory_path() /
                          ("oxalune_screens_preview_" + std::to_string(::getpid()) + ".spoR");
    std::ofstream(file, std::ios::binary) << NightFile(2 * 3600);
    auto* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    frame->Show();
    ASSERT_TRUE(frame->OpenRecording(file, recording::OpenMode::ReadOnly));
    {
        // The dialog that the print command opens modally is answered by clicking its Preview
        // button and keeping its return code.
        guitest::ModalAnswerer answer([](wxDialog& d) {
            guitest::Click(guitest::Find<wxWindow>(&d, "WxButton2")); // Preview
            return d.GetReturnCode();
        });
        wxCommandEvent click(wxEVT_BUTTON, OxaluneFrm::ID_PRINT);
        frame->GetEventHandler()->ProcessEvent(click);
    }
    // The preview opens as its own top-level window, so it is looked up among all of them,
    // pictured and closed.
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(window)) {
            guitest::Snapshot(preview, "print_preview");
            preview->Close(true);
        }
    }
    // Pending events are handled before and after the frame is destroyed, and the recording file
    // is removed last.
    guitest::Flush();
    frame->Destroy();
    guitest::Flush();
    fs::remove(file);
}
