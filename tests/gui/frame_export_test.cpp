// The menu's "Export EDF+...": the real pop-up menu, the save dialog, replacing and failures.
#include "../support/edf_read_back.h"
#include "../support/parameter_guard.h"
#include "../support/recording_files.h"
#include "../support/temp_dir.h"
#include "analysis/event_detector.h"
#include "frame/oxalune_frm.h"
#include "frame_test_util.h"
#include "gtk_driver.h"
#include "gui_test_util.h"
#include "i18n/language.h"
#include "i18n/texts.h"
#include "platform/layout.h"
#include "recording/recording_file.h"
#include "text/utf16.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/menu.h>

namespace fs = std::filesystem;
using testutil::TempDir;

using testutil::ParameterGuard;

namespace {

// Where widget's window lies on the screen.
wxRect ScreenRect(GtkWidget* widget) {
    // The toplevel window is taken, so for a menu item the rect covers the pop-up menu's window.
    // An empty rect is returned when that window does not exist yet.
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    if (!window)
        return wxRect();
    int x = 0, y = 0;
    // The origin is in root-window coordinates, like the frame's GetScreenRect, so the two rects
    // can be joined into one region.
    gdk_window_get_origin(window, &x, &y);
    return wxRect(x, y, gdk_window_get_width(window), gdk_window_get_height(window));
}

// What the save dialog was opened with.
struct DialogSeen {
    // The title field holds GetMessage(), which is the title text of a wxFileDialog.
    wxString directory, filename, wildcard, title;
    long style = 0;
};

struct FrameExport : ::testing::Test {
    TempDir dir;
    fs::path file;
    OxaluneFrm* frame = nullptr;
    std::vector<DialogSeen> dialogs;

    void SetUp() override {
        RecordingHeader header = testfiles::ExamplePerson();
        const recording::SaveResult saved = recording::SaveRecording(
            testfiles::TwelveEventHour(), header, "hour", dir.Path() / "Data");
        ASSERT_TRUE(saved.Saved()) << saved.error;
        file = saved.path.string() + ".spoR";
        frame = guitest::NewLaidOutFrame();
    }
    void TearDown() override {
        // The export chooser is set on OxaluneFrm itself, not on this frame, and its lambda
        // captures this fixture. Resetting it here keeps that lambda from reaching later tests.
        OxaluneFrm::SetExportChooser({});
        if (frame)
            frame->Destroy();
        guitest::Flush();
    }
    DeviceSlot& Slot() { return frame->Slot(0); }
    void OpenFile() {
        ASSERT_TRUE(frame->OpenRecording(file, recording::OpenMode::ReadOnly));
        Slot().fileName = wxString::FromUTF8(file.string());
    }
    // The save dialog answers path (empty: Cancel).
    void Choose(const fs::path& path) {
        // The chooser stands in place of the file dialog. It records the dialog's settings without
        // showing it and returns path as the answer. An empty path gives an empty string, which
        // the export treats as Cancel.
        OxaluneFrm::SetExportChooser([this, path](wxFileDialog& d) {
            dialogs.push_back({d.GetDirectory(), d.GetFilename(), d.GetWildcard(), d.GetMessage(),
                               d.GetWindowStyle()});
            return wxString::FromUTF8(path.string());
        });
    }
};

} // namespace

// The recording is saved to dir/Data under the name "hour", and the test appends ".spoR" to the
// returned path to get the file it opens.
TEST_F(FrameExport, MenuItemExportsTheShownRecordingWithItsMarksAndParameters) {
    // The desaturation parameters are changed below, and the guard keeps that change within this
    // test.
    ParameterGuard parameters;
    OpenFile();
    // Marks and parameters as the view has them: the fall at 1790 is excluded, drop 5 %.
    Slot().store->EditExcludedSegment(1700, 200);
    SetDesatParameters(5, 10);
    // The store is analysed again so that the exclusion and the new parameters take effect. Eleven
    // of the hour's twelve events remain.
    Slot().store->Analyse();
    ASSERT_EQ(Slot().store->GetDesatEventCount(), 11u);
    const fs::path out = dir / "night.edf";
    Choose(out);

    frame->Show();
    guitest::Flush();
    // The item of the menu that the menu button opens, picked as a click does.
    guitest::MenuPick pick;
    // This arms a pick of the item as soon as the menu shows. The callback takes the snapshot
    // first, while the menu is still open.
    guitest::PickWhenShown("Export EDF+...", &pick, [&](GtkWidget* item) {
        // The frame with the menu beside it.
        guitest::Snapshot(frame, "export_menu", frame->GetScreenRect().Union(ScreenRect(item)));
    });
    // Flush runs the event loop, so the menu, the pick, the export and the chooser have all run
    // before the checks below.
    guitest::Click(guitest::Find<wxWindow>(frame, "WxBitmapButtonMenu"));
    guitest::Flush();
    EXPECT_TRUE(pick.sensitive);

    ASSERT_EQ(dialogs.size(), 1u);
    // The dialog starts in the absolute data folder, not in dir/Data where the recording lies.
    EXPECT_EQ(dialogs[0].directory,
              wxString::FromUTF8(fs::absolute(platform::DataFolder()).string()));
    // The proposed name is the recording's base name "hour" with ".edf".
    EXPECT_EQ(dialogs[0].filename, "hour.edf");
    EXPECT_EQ(dialogs[0].wildcard, "EDF+ files (*.edf)|*.edf");
    EXPECT_EQ(dialogs[0].title, "Export EDF+");
    EXPECT_TRUE(dialogs[0].style & wxFD_SAVE);

    const testedf::EdfContents edf = testedf::ReadEdf(out.string());
    ASSERT_EQ(edf.openResult, 0);
    // Trimmed drops the padding of the fixed-width patient field before comparing.
    EXPECT_EQ(testedf::Trimmed(edf.rawPatient),
              "X F X Zoe_Example age=44 height=170cm weight=65kg");
    EXPECT_EQ(edf.recordingAdditional, "desat=5%/10s pulse=6bpm/8s");
    // The comment annotation has onset 0 and length -1. Then come the artifact and each detected
    // event with its own length. The list is sorted by onset so it can be compared with the
    // read-back list as a whole.
    std::vector<testedf::Annotation> expected{{0, -1, "Comments: first night, \xE2\x82\xAC"},
                                              {1700, 200, "Artifact"}};
    for (const auto& [start, e] : Slot().store->GetDesatEvents())
        expected.push_back({start, e.length, "SpO2 desaturation"});
    std::sort(expected.begin(), expected.end(),
              [](const auto& a, const auto& b) { return a.onsetS < b.onsetS; });
    EXPECT_EQ(edf.annotations, expected);
    // 3600 values, one SpO2 sample per second of the hour.
    EXPECT_EQ(edf.spo2.size(), 3600u);
}

TEST_F(FrameExport, ItemIsOfferedOnlyForAShownRecordingInEveryLanguage) {
    // The menu is built again on each call, so each check sees the current state.
    const auto enabled = [&] {
        return frame->BuildPopupMenu()->IsEnabled(OxaluneFrm::ID_MENU_EXPORT_EDF);
    };
    EXPECT_FALSE(enabled());
    // A running session keeps the item disabled, even though no recording is missing.
    frame->SetSessionState(0, kDeviceSession); // a download still running
    EXPECT_FALSE(enabled());
    frame->SetSessionState(0, kNoSession);
    OpenFile();
    EXPECT_TRUE(enabled());
    EXPECT_EQ(frame->BuildPopupMenu()->GetLabel(OxaluneFrm::ID_MENU_EXPORT_EDF), "Export EDF+...");

    // Both language files carry every text of the export; English as the program has it.
    for (const char* language : {"English.lng", "Deutsch.lng"}) {
        SCOPED_TRACE(language);
        i18n::TextTable table;
        // The first two bytes, the byte-order mark of the UTF-16 file, are dropped before
        // decoding.
        i18n::ParseLanguage(
            text::DecodeUtf16Le(
                testutil::ReadBytes(fs::path(OXALUNE_LOCALE_DIR) / language).substr(2)),
            table);
        // Each id in the range must occur exactly once. English must match the built-in texts, and
        // German must differ from every one of them, so an untranslated entry fails.
        for (int id = 11020; id <= 11026; ++id) {
            ASSERT_EQ(table.count(id), 1u) << id;
            if (std::string(language) == "English.lng")
                EXPECT_EQ(table[id], i18n::DefaultTexts().at(id)) << id;
            else
                EXPECT_NE(table[id], i18n::DefaultTexts().at(id)) << id;
        }
    }
}

TEST_F(FrameExport, AsksBeforeReplacingAndShowsWhyAnExportFailed) {
    OpenFile();
    const fs::path out = dir / "night.edf";
    // A file already at the target path makes the export ask before replacing it.
    testutil::WriteBytes(out, "old");
    Choose(out);
    {
        // The catcher answers each message box with wxNO and records it. The old bytes must
        // survive.
        guitest::MessageCatcher no({wxNO});
        frame->ExportEdf();
        ASSERT_EQ(no.Messages().size(), 1u);
        EXPECT_EQ(no.Messages()[0].text,
                  "night.edf\n\nThis file already exists. Do you want to replace it?");
        EXPECT_TRUE(no.Messages()[0].style & wxYES_NO);
        EXPECT_EQ(testutil::ReadBytes(out), "old");
    }
    {
        guitest::MessageCatcher yes({wxYES});
        // With wxYES the export overwrites the file, which must then open as EDF+.
        frame->ExportEdf();
        EXPECT_EQ(yes.Messages().size(), 1u);
        EXPECT_EQ(testedf::ReadEdf(out.string()).openResult, 0);
    }

    // A name without extension gets ".edf"; Cancel does nothing.
    Choose(dir / "plain");
    {
        guitest::MessageCatcher none;
        frame->ExportEdf();
        EXPECT_TRUE(none.Messages().empty());
        EXPECT_TRUE(fs::exists(dir / "plain.edf"));
        // An empty answer is Cancel: no message appears.
        Choose(fs::path());
        frame->ExportEdf();
        EXPECT_TRUE(none.Messages().empty());
    }

    // A folder that does not exist: the reason with the path, nothing written.
    const fs::path nowhere = dir / "missing" / "night.edf";
    // The parent folder does not exist, and the export does not create it.
    Choose(nowhere);
    {
        guitest::MessageCatcher failed;
        frame->ExportEdf();
        ASSERT_EQ(failed.Messages().size(), 1u);
        const wxString text = failed.Messages()[0].text;
        EXPECT_TRUE(text.StartsWith("The EDF+ file could not be written:\n")) << text;
        EXPECT_NE(text.find(wxString::FromUTF8(nowhere.string())), wxString::npos) << text;
        EXPECT_EQ(failed.Messages()[0].caption, "Export EDF+");
        EXPECT_FALSE(fs::exists(nowhere));
    }
}

TEST_F(FrameExport, EmptyRecordingIsRefusedBeforeTheDialog) {
    const fs::path empty = dir / "empty.spoR";
    // The recording holds zero samples. The refusal comes before the chooser, so no dialog
    // settings are recorded and no file is written.
    testutil::WriteBytes(empty, testfiles::MakeRecording(664, 0, {}));
    ASSERT_TRUE(frame->OpenRecording(empty, recording::OpenMode::ReadOnly));
    Choose(dir / "x.edf");
    guitest::MessageCatcher messages;
    frame->ExportEdf();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text,
              "The recording holds no samples. There is nothing to export.");
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(fs::exists(dir / "x.edf"));
}
