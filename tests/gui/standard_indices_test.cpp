// The "Standard Indices" dialog: its figures, the Copy button and the clipboard, and the frame's
// pop-up menu item that opens it.
#include "../support/temp_dir.h"
#include "analysis/standard_indices.h"
#include "frame/oxalune_frm.h"
#include "gtk_driver.h"
#include "gui_test_util.h"
#include "i18n/language.h"
#include "i18n/texts.h"
#include "report/standard_indices_dlg.h"
#include "text/utf16.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/stattext.h>

namespace fs = std::filesystem;

namespace {

// One hour started 22:30:15: SpO2 97 with twelve falls of one point a second from 96 to 87
// (the k-th from 300 k + 290 to 300 k + 299), pulse 60. The detector finds eleven of them (the
// last has no recovery before the end); the first nadir is at second 299.
std::string HourFile() {
    RecordingHeader header;
    header.sampleCount = 3600;
    header.startTime = u"08/15/12 22:30:15";
    header.name = u"Anna";
    const auto encoded = header.Encode();
    std::string bytes(encoded.begin(), encoded.end());
    for (int event = 0; event < 12; ++event) {
        for (int i = 0; i < 300; ++i) {
            bytes += static_cast<char>(60);
            bytes += static_cast<char>(i < 290 ? 97 : 96 - (i - 290));
        }
    }
    return bytes;
}

CSampleStore HourStore() {
    CSampleStore store;
    for (int i = 0; i < 3600; ++i)
        store.AppendSample(60,
                           static_cast<std::uint8_t>(i % 300 < 290 ? 97 : 96 - (i % 300 - 290)));
    store.Analyse();
    return store;
}

std::map<std::string, wxString> ShownValues(wxWindow* dialog) {
    std::map<std::string, wxString> values;
    for (const char* key : {"file", "valid_hours", "spo2_mean", "spo2_nadir", "spo2_nadir_at",
                            "t90_min", "t90_pct", "t88_min", "t88_pct", "pulse_mean", "pulse_min",
                            "pulse_max", "odi3", "odi4", "odi3_events", "odi4_events"}) {
        auto* value = guitest::Find<wxStaticText>(dialog, wxString("Value_") + key);
        values[key] = value ? value->GetLabel() : wxString("(missing)");
    }
    return values;
}

wxString ReadClipboard() {
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data))
        return "(nothing)";
    return data.GetText();
}

const char* const kLabels = "File\tValid time (h)\tMean SpO2 (%)\tNadir SpO2 (%)\tNadir at\t"
                            "Time below 90% (min)\tTime below 90% (% of valid time)\t"
                            "Time below 88% (min)\tTime below 88% (% of valid time)\t"
                            "Mean pulse (bpm)\tLowest pulse (bpm)\tHighest pulse (bpm)\t"
                            "ODI 3% (per hour)\tODI 4% (per hour)\tDesaturations of 3%\t"
                            "Desaturations of 4%\n";

} // namespace

TEST(StandardIndicesDlg, ShowsTheFiguresAndCopiesThemAsTabSeparatedText) {
    auto* dialog = new StandardIndicesDlg(nullptr, analysis::ComputeStandardFigures(HourStore()),
                                          "/data/anna.spoR", u"08/15/12 22:30:15");
    EXPECT_EQ(dialog->GetTitle(), "Standard Indices");
    const std::map<std::string, wxString> expected = {
        {"file", "anna.spoR"},
        {"valid_hours", "1.00"},
        {"spo2_mean", "96.8"},
        {"spo2_nadir", "87"},
        {"spo2_nadir_at", "22:35:14"}, // 22:30:15 + 299 s
        {"t90_min", "0.6"},
        {"t90_pct", "1.0"},
        {"t88_min", "0.2"},
        {"t88_pct", "0.3"},
        {"pulse_mean", "60.0"},
        {"pulse_min", "60"},
        {"pulse_max", "60"},
        {"odi3", "11.0"},
        {"odi4", "11.0"},
        {"odi3_events", "11"},
        {"odi4_events", "11"}};
    EXPECT_EQ(ShownValues(dialog), expected);

    // The Copy button as a user presses it; the clipboard is read back.
    dialog->Show();
    guitest::Snapshot(dialog, "standard_indices");
    guitest::Click(guitest::Find<wxButton>(dialog, "WxBtnCopy"));
    EXPECT_EQ(ReadClipboard(), wxString(kLabels) + "anna.spoR\t1.00\t96.8\t87\t22:35:14\t0.6\t1.0\t"
                                                   "0.2\t0.3\t60.0\t60\t60\t11.0\t11.0\t11\t11\n");
    // Close ends it like the title bar.
    guitest::Click(guitest::Find<wxButton>(dialog, "WxBtnClose"));
    EXPECT_FALSE(dialog->IsShown());
    dialog->Destroy();

    // Nothing valid: the figures show as "----" and are empty fields on the clipboard.
    CSampleStore empty;
    empty.AppendSample(255, 0);
    empty.Analyse();
    StandardIndicesDlg none(nullptr, analysis::ComputeStandardFigures(empty), "x.spoR", u"");
    const auto shown = ShownValues(&none);
    EXPECT_EQ(shown.at("valid_hours"), "0.00");
    EXPECT_EQ(shown.at("spo2_nadir_at"), "----");
    EXPECT_EQ(shown.at("odi4"), "----");
    EXPECT_EQ(shown.at("odi4_events"), "0");
    ASSERT_TRUE(none.CopyToClipboard());
    EXPECT_EQ(ReadClipboard(), wxString(kLabels) + "x.spoR\t0.00\t\t\t\t\t\t\t\t\t\t\t\t\t0\t0\n");
}

TEST(StandardIndicesDlg, TextsComeFromTheLanguageFile) {
    const std::string bytes =
        testutil::ReadBytes(std::filesystem::path(OXALUNE_LOCALE_DIR) / "Deutsch.lng");
    const i18n::TextTable before = i18n::CurrentTexts();
    i18n::ParseLanguage(text::DecodeUtf16Le(bytes.substr(2)), i18n::CurrentTexts());
    auto* dialog = new StandardIndicesDlg(nullptr, analysis::ComputeStandardFigures(HourStore()),
                                          "anna.spoR", u"08/15/12 22:30:15");
    EXPECT_EQ(dialog->GetTitle(), "Standardindizes");
    EXPECT_EQ(guitest::Find<wxButton>(dialog, "WxBtnCopy")->GetLabel(), "Kopieren");
    EXPECT_EQ(guitest::Find<wxStaticText>(dialog, "Label_pulse_max")->GetLabel(),
              wxString::FromUTF8("H\xC3\xB6"
                                 "chste Pulsfrequenz (1/min)"));
    dialog->Show();
    guitest::Snapshot(dialog, "standard_indices_de");
    dialog->Destroy();
    i18n::CurrentTexts() = before;
}

TEST(StandardIndicesMenu, ThePopUpMenuOpensTheFiguresAfterTheArtifactMarks) {
    testutil::TempDir dir;
    const fs::path file = dir / "anna.spoR";
    std::ofstream(file, std::ios::binary) << HourFile();

    auto* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    frame->SetClientSize(800, 600);
    frame->Show();
    // Without a session there is nothing to show.
    EXPECT_FALSE(frame->BuildPopupMenu()->IsEnabled(OxaluneFrm::ID_MENU_STANDARD_INDICES));
    ASSERT_TRUE(frame->OpenRecording(file, recording::OpenMode::ReadOnly));
    frame->Slot(0).fileName = wxString::FromUTF8(file.string());
    EXPECT_TRUE(frame->BuildPopupMenu()->IsEnabled(OxaluneFrm::ID_MENU_STANDARD_INDICES));
    // The first two falls marked as artifact, as a drag across the chart does.
    frame->Slot(0).store->EditExcludedSegment(0, 600);

    std::map<std::string, wxString> shown;
    guitest::ModalAnswerer answer([&](wxDialog& dialog) {
        shown = ShownValues(&dialog);
        return wxID_OK;
    });
    // The item of the menu that the menu button opens, picked as a click does.
    guitest::MenuPick pick;
    guitest::PickWhenShown("Standard Indices...", &pick);
    guitest::Click(guitest::Find<wxWindow>(frame, "WxBitmapButtonMenu"));
    guitest::Flush();
    EXPECT_TRUE(pick.sensitive);
    ASSERT_EQ(answer.Shown(), 1);
    EXPECT_EQ(shown.at("file"), "anna.spoR");
    EXPECT_EQ(shown.at("valid_hours"), "0.83");
    EXPECT_EQ(shown.at("spo2_nadir_at"), "22:45:14"); // the third fall's nadir, second 899
    EXPECT_EQ(shown.at("odi4"), "10.8");              // 9 in 3000 s
    EXPECT_EQ(shown.at("odi4_events"), "9");

    // A device session's recording is not analysed yet: the item is off.
    frame->Slot(0).store->Clear();
    frame->SetSessionState(0, kNoSession);
    frame->SetSessionState(0, kDeviceSession);
    EXPECT_FALSE(frame->BuildPopupMenu()->IsEnabled(OxaluneFrm::ID_MENU_STANDARD_INDICES));
    frame->SetSessionState(0, kNoSession);
    frame->Destroy();
    guitest::Flush();
}
