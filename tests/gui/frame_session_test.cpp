// The main frame with a recording: opening, time scale and paging, marking artifact by dragging,
// person data, analysis parameters, closing and exiting.
#include "../support/recording_files.h"
#include "analysis/event_detector.h"
#include "analysis/param_setup_dlg.h"
#include "device/new_person_dlg.h"
#include "display/display_setup_dlg.h"
#include "frame/oxalune_frm.h"
#include "frame_test_util.h"
#include "gui_test_util.h"
#include "i18n/texts.h"
#include "resources/icons.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;

namespace {

// Longer than two one-hour pages, so paging right twice from 0 is clamped to 7300 - 3600 = 3700
// instead of 7200, and the all-data manual length (7300) differs from the 7200 answer.
constexpr int kSamples = 7300; // two hours and 100 seconds

// A 664-byte-header recording of Anna, started 22:30:15.
std::string MakeFile(int samples) {
    RecordingHeader header;
    header.sampleCount = samples;
    // The tests expect this start time as the chart's time offset: 22 * 3600 + 30 * 60 + 15 =
    // 81015 seconds.
    header.startTime = u"08/15/12 22:30:15";
    header.name = u"Anna";
    header.age = 41;
    header.sex = RecordingHeader::kSexFemale;
    // The close test expects the rewritten file to stay kSize plus two bytes per sample, so this
    // layout fixes the expected file size.
    return testfiles::RecordingBytes(header, testfiles::Pattern(samples));
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next step opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

RecordingHeader ReadHeaderOf(const fs::path& path) {
    // Reads the header straight from disk, so the tests see what the frame wrote and not its
    // in-memory copy; a file shorter than kSize leaves the tail as zero bytes.
    std::ifstream in(path, std::ios::binary);
    std::string bytes(RecordingHeader::kSize, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return RecordingHeader::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

bool SameImage(const wxBitmap& shown, const char* name) {
    const wxImage a = shown.ConvertToImage();
    // The icon is rendered at the shown bitmap's size, so the same icon yields equal sizes.
    const wxImage b = GetIconResource(name).GetBitmap(shown.GetSize()).ConvertToImage();
    // Only the RGB bytes (three per pixel) are compared, and only once the sizes match, so b's
    // buffer is always long enough.
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// Answers the New Session dialog in review mode with path.
int ReviewFile(wxDialog& dialog, const wxString& path) {
    // Any other modal dialog is cancelled, so an unexpected dialog cannot block the test.
    auto* person = dynamic_cast<NewPersonDlg*>(&dialog);
    if (!person)
        return wxID_CANCEL;
    // SetValue on a radio button sends no selection event, so the dialog is switched to file mode
    // by the direct call that follows.
    guitest::Find<wxRadioButton>(person, "WxRadioButton2")->SetValue(true);
    person->SetConnectionMode(false);
    // ChangeValue fills the path without sending a text event.
    guitest::Find<wxTextCtrl>(person, "WxEdit_ReviewFile")->ChangeValue(path);
    guitest::Find<wxComboBox>(person, "WxComboBox3")->SetSelection(0);
    // The result is the dialog's own return code after its OK handler runs, so a dialog that
    // refuses the input answers accordingly.
    guitest::Click(guitest::Find<wxButton>(person, "WxButton1"));
    return person->GetReturnCode();
}

struct FrameSession : ::testing::Test {
    // The random seed and the test name keep each test in its own directory; TearDown removes it
    // with everything inside.
    fs::path dir =
        fs::temp_directory_path() /
        ("oxalune_frame_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path file = dir / "anna.spoR";
    OxaluneFrm* frame = nullptr;

    void SetUp() override {
        // The recording is written before the frame exists, so every test can open it at once.
        fs::create_directories(dir);
        WriteFile(file, MakeFile(kSamples));
        // The laid-out 800 x 600 client area fixes the chart geometry that PointOfSample and the
        // pixel counts rely on.
        frame = guitest::NewLaidOutFrame();
    }
    void TearDown() override {
        // Tests that close the frame themselves set frame to null so it is not destroyed twice.
        if (frame)
            frame->Destroy();
        // Flushing runs the pending deletion before the directory with the open recording is
        // removed.
        guitest::Flush();
        fs::remove_all(dir);
    }

    DeviceSlot& Slot() { return frame->Slot(0); }
    CTrendChart& Chart() { return *Slot().display->GetChart(); }
    // Sends the button event through the frame's handler, the same path as a click, without the
    // frame being shown.
    void Press(int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        frame->GetEventHandler()->ProcessEvent(click);
    }
    wxBitmapButton* Button(const char* name) { return guitest::Find<wxBitmapButton>(frame, name); }
    // Opens path through New Session in review mode.
    void Open(const fs::path& path) {
        // The answerer only lives for this call, so it answers only the dialogs that New Session
        // raises.
        guitest::ModalAnswerer answer(
            [&](wxDialog& dialog) { return ReviewFile(dialog, path.string()); });
        // The same command closes a running session, after a confirmation, as the close tests
        // show.
        Press(OxaluneFrm::ID_NEWSESSION);
    }
    // x of the chart point of sample k of the window, in the frame's client area.
    wxPoint PointOfSample(int k) {
        // k counts from the window's start; PointX gives x inside the panel, the panel's position
        // moves it into the frame's client area, and y is the middle of the plot.
        const auto& area = Chart().GetPlotArea();
        const int x = chart::PointX(area, k, Chart().GetLength());
        return Slot().display->GetPanelRect().GetPosition() +
               wxPoint(x, (area.top + area.bottom) / 2);
    }
    void Mouse(wxEventType type, const wxPoint& at, bool leftDown = false, bool rightDown = false) {
        // The button flags are set by hand because the frame reads them from the event and not
        // from the real mouse.
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetLeftDown(leftDown);
        event.SetRightDown(rightDown);
        frame->GetEventHandler()->ProcessEvent(event);
    }
    void Drag(int fromSample, int toSample) {
        Mouse(wxEVT_LEFT_DOWN, PointOfSample(fromSample), true);
        // Motion events carry the left-button flag so the frame treats them as a drag in progress.
        Mouse(wxEVT_MOTION, PointOfSample((fromSample + toSample) / 2), true);
        Mouse(wxEVT_MOTION, PointOfSample(toSample), true);
        // The release carries no button flag, as after a real release.
        Mouse(wxEVT_LEFT_UP, PointOfSample(toSample));
    }
};

} // namespace

TEST_F(FrameSession, OpeningARecordingShowsItsFirstHourWithTheHourButtonMarked) {
    Open(file);
    EXPECT_EQ(Slot().sessionState, kFileSession);
    EXPECT_EQ(Slot().fileName, file.string());
    EXPECT_EQ(Slot().store->GetCount(), static_cast<std::uint32_t>(kSamples));
    // A newly opened recording gets a one-hour window with a 300-second grid and minute labels.
    EXPECT_EQ(Slot().timeLength, 3600);
    EXPECT_EQ(Chart().GetStart(), 0);
    EXPECT_EQ(Chart().GetLength(), 3600);
    EXPECT_EQ(Chart().GetStep(), 300);
    EXPECT_EQ(Chart().GetFormatter(), &chart::MinutesLabel);
    // 22:30:15 from the header as seconds: 81015.
    EXPECT_EQ(Chart().GetTimeOffset(), 22 * 3600 + 30 * 60 + 15);
    EXPECT_TRUE(SameImage(Button("WxBitmapButton9")->GetBitmapLabel(), "I60Sel"));
    EXPECT_TRUE(SameImage(Button("WxBitmapButton6")->GetBitmapLabel(), "I1"));
    // The status text is the file prefix followed by the person's name from the header.
    EXPECT_EQ(Slot().statusText, " File Data: \r\n Anna");
    // The move buttons are shown and the print button works only while a file session is open.
    EXPECT_TRUE(Button("WxBitmapButton10")->IsShown());
    EXPECT_TRUE(Button("WxBitmapButton14")->IsEnabled());
    // The converter stays available while reviewing.
    EXPECT_TRUE(frame->BuildPopupMenu()->IsEnabled(OxaluneFrm::ID_MENU_CONVERTER));
}

TEST_F(FrameSession, FilesThatCannotBeReviewedLeaveTheViewEmpty) {
    // One extra byte makes the file length match no record size.
    WriteFile(dir / "broken.spoR", MakeFile(100) + "x"); // fits no record layout
    std::string wrongHeader = MakeFile(100);
    // Overwrites the first four header bytes so the header no longer decodes as valid.
    testfiles::PutInt32(wrongHeader, 0, 500);
    WriteFile(dir / "wrong.spoR", wrongHeader);
    WriteFile(dir / "readonly.spoR", MakeFile(100));
    // Removing write permission gives "Permission denied", so the frame opens a recording for
    // writing too.
    fs::permissions(dir / "readonly.spoR", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(dir / "folder.spoR");
    // A named pipe exists but is not a regular file; "vanished.spoR" is never created.
    ASSERT_EQ(::mkfifo((dir / "pipe.spoR").c_str(), 0644), 0);
    // Root ignores the permission bits, so the read-only case would open and is skipped.
    const bool root = ::geteuid() == 0; // root may write a read-only file

    // A file that cannot be opened is named with the system's reason (empty: the result's own
    // message).
    const struct {
        const char* name;
        const char* message;
        const char* caption;
        const char* reason;
    } cases[] = {
        {"broken.spoR", "Data file broken.", "Message", ""},
        {"wrong.spoR", "File format error, can not open this file!", "Oxalune", ""},
        {"readonly.spoR", "", "Oxalune", "Permission denied"},
        {"folder.spoR", "", "Oxalune", "Is a directory"},
        {"vanished.spoR", "", "Oxalune", "No such file or directory"},
        {"pipe.spoR", "", "Oxalune", "Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the read-only case depends on the permission check.
        if (root && std::string(c.name) == "readonly.spoR")
            continue;
        // A fresh catcher per case, so each case must produce exactly one message of its own.
        guitest::MessageCatcher messages;
        Open(dir / c.name);
        // A failed open leaves no session, no file name, no samples and the time buttons disabled.
        EXPECT_EQ(Slot().sessionState, kNoSession);
        EXPECT_TRUE(Slot().fileName.empty());
        EXPECT_EQ(Slot().store->GetCount(), 0u);
        EXPECT_FALSE(Button("WxBitmapButton6")->IsEnabled());
        // With a reason the message names the path, e.g. "Can't open this
        // recording.\n\n<dir>/folder.spoR: Is a directory"; without one it is the fixed text of
        // the case.
        const std::string expected =
            *c.reason ? "Can't open this recording.\n\n" + (dir / c.name).string() + ": " + c.reason
                      : std::string(c.message);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, expected);
        // The broken-layout case uses the caption "Message", the others "Oxalune".
        EXPECT_EQ(messages.Messages()[0].caption, c.caption);
    }
    // A good file still opens afterwards.
    Open(file);
    // The failures leave nothing behind that would stop a good recording from opening.
    EXPECT_EQ(Slot().sessionState, kFileSession);
}

TEST_F(FrameSession, TimeScaleButtonsSetTheWindowAndMarkTheirButton) {
    Open(file);
    // One minute: a 60-second window with a 10-second grid and second labels, and only the
    // 1-minute button drawn as selected.
    Press(OxaluneFrm::ID_MINUTE);
    EXPECT_EQ(Chart().GetLength(), 60);
    EXPECT_EQ(Chart().GetStep(), 10);
    EXPECT_EQ(Chart().GetFormatter(), &chart::SecondsLabel);
    EXPECT_TRUE(SameImage(Button("WxBitmapButton6")->GetBitmapLabel(), "I1Sel"));
    EXPECT_TRUE(SameImage(Button("WxBitmapButton9")->GetBitmapLabel(), "I60"));

    // Ten minutes: 600 seconds with a 60-second grid.
    Press(OxaluneFrm::ID_TENMINUTES);
    EXPECT_EQ(Chart().GetLength(), 600);
    EXPECT_EQ(Chart().GetStep(), 60);
    EXPECT_TRUE(SameImage(Button("WxBitmapButton7")->GetBitmapLabel(), "I10Sel"));
    EXPECT_TRUE(SameImage(Button("WxBitmapButton6")->GetBitmapLabel(), "I1"));

    // The length already shown: no reload (a reload would hide the cursor).
    Chart().HitTest(PointOfSample(10) - Slot().display->GetPanelRect().GetPosition());
    ASSERT_TRUE(Chart().IsCursorShown());
    Press(OxaluneFrm::ID_TENMINUTES);
    EXPECT_TRUE(Chart().IsCursorShown());

    // Manual lengths through the display setup dialog: 90 s, then all data.
    for (const auto& [answer, length, step] :
         {std::tuple{90, 90, 60}, std::tuple{-1, kSamples, 3600}, std::tuple{7200, 7200, 3600}}) {
        SCOPED_TRACE(answer);
        guitest::ModalAnswerer dialog([answer = answer](wxDialog& d) {
            EXPECT_NE(dynamic_cast<CDisplaySetupDlg*>(&d), nullptr);
            return answer;
        });
        Press(OxaluneFrm::ID_MANUAL);
        EXPECT_EQ(Chart().GetLength(), length);
        EXPECT_EQ(Chart().GetStep(), step);
        EXPECT_EQ(Chart().GetFormatter(), &chart::MinutesLabel);
        // The slot keeps the answer as given, -1 included, while the chart gets the resolved
        // length.
        EXPECT_EQ(Slot().timeLength, answer);
        EXPECT_TRUE(SameImage(Button("WxBitmapButton8")->GetBitmapLabel(), "IManualSel"));
        EXPECT_TRUE(SameImage(Button("WxBitmapButton6")->GetBitmapLabel(), "I1"));
        EXPECT_TRUE(SameImage(Button("WxBitmapButton7")->GetBitmapLabel(), "I10"));
        EXPECT_TRUE(SameImage(Button("WxBitmapButton9")->GetBitmapLabel(), "I60"));
    }
    // Cancel (0) changes nothing; the dialog starts from the stored length.
    guitest::ModalAnswerer cancel([](wxDialog& d) {
        auto* setup = dynamic_cast<CDisplaySetupDlg*>(&d);
        // The dialog is prefilled from the stored length: 7200 seconds shows as 2 hours.
        EXPECT_EQ(guitest::Find<wxTextCtrl>(setup, "WxEditHour")->GetValue(), "2");
        return 0;
    });
    Press(OxaluneFrm::ID_MANUAL);
    // A return of 0 leaves the 7200-second window from the last loop pass.
    EXPECT_EQ(Chart().GetLength(), 7200);
}

TEST_F(FrameSession, MoveButtonsPageAndStepInsideTheRecording) {
    // Worked path: left moves stop at 0, a grid step is 300, one page is 3600, the second right
    // page is clamped to 7300 - 3600 = 3700, a right step there stays put, and a left page from
    // 3700 gives 100 = kSamples - 7200.
    Open(file); // one hour from 0, grid 300
    const struct {
        int id;
        int start;
    } steps[] = {
        {OxaluneFrm::ID_LEFTPAGE, 0},
        {OxaluneFrm::ID_LEFTSTEP, 0},
        {OxaluneFrm::ID_RIGHTSTEP, 300},
        {OxaluneFrm::ID_LEFTSTEP, 0},
        {OxaluneFrm::ID_RIGHTPAGE, 3600},
        {OxaluneFrm::ID_RIGHTPAGE, kSamples - 3600},
        {OxaluneFrm::ID_RIGHTSTEP, kSamples - 3600},
        {OxaluneFrm::ID_LEFTPAGE, kSamples - 7200},
    };
    for (const auto& step : steps) {
        Press(step.id);
        EXPECT_EQ(Chart().GetStart(), step.start) << step.id;
        // Paging only moves the start; the window length stays one hour.
        EXPECT_EQ(Chart().GetLength(), 3600);
        EXPECT_EQ(Slot().timeLength, 3600);
    }
}

TEST_F(FrameSession, DraggingAcrossTheChartMarksArtifactAndDraggingOverItUnmarks) {
    Open(file);
    // In a 60-second window each second takes about 12 pixels, so neighbouring sample points
    // cannot fall on the same x.
    Press(OxaluneFrm::ID_MINUTE); // one sample every ~12 pixels
    Press(OxaluneFrm::ID_RIGHTPAGE);
    const int start = Chart().GetStart();
    // After one page right the window shows samples 60 to 120, so window position k is sample 60 +
    // k.
    ASSERT_EQ(start, 60);

    // While dragging, the rectangle shows in the "add" style.
    Mouse(wxEVT_LEFT_DOWN, PointOfSample(10), true);
    Mouse(wxEVT_MOTION, PointOfSample(30), true);
    // The bitmap is the size of the client area, so all views fit.
    wxBitmap picture(800, 600);
    {
        // The DC is closed at the end of the block, which releases the bitmap before it is read.
        wxMemoryDC dc(picture);
        frame->PaintViews(dc);
    }
    // Counts the pixels that exactly match one colour; the two colours checked are the drag
    // rectangle's two styles.
    auto countColour = [&picture](unsigned char r, unsigned char g, unsigned char b) {
        const wxImage image = picture.ConvertToImage();
        int n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                n += image.GetRed(x, y) == r && image.GetGreen(x, y) == g &&
                     image.GetBlue(x, y) == b;
        return n;
    };
    EXPECT_GT(countColour(0, 0, 160), 20);
    EXPECT_EQ(countColour(200, 0, 0), 0);
    Mouse(wxEVT_LEFT_UP, PointOfSample(30));

    // The store keeps absolute sample numbers (start + 10 for 20 samples, i.e. 70 to 89), while
    // the chart keeps window positions (10 for 20).
    EXPECT_EQ(Slot().store->GetExcludedSegments(), (SegmentMap{{start + 10, 20}}));
    EXPECT_EQ(Chart().GetMarkedRanges(), (std::map<int, int>{{10, 20}}));
    // The analysis ran again: the marked seconds are gone from the cleaned series.
    EXPECT_EQ(Slot().store->GetCleanSpO2().at(start + 15), 0);
    EXPECT_NE(Slot().store->GetCleanSpO2().at(start + 35), 0);

    // Over the marked stretch the rectangle shows in the "remove" style, and release removes.
    Mouse(wxEVT_LEFT_DOWN, PointOfSample(35), true);
    Mouse(wxEVT_MOTION, PointOfSample(20), true);
    {
        wxMemoryDC dc(picture);
        frame->PaintViews(dc);
    }
    EXPECT_GT(countColour(200, 0, 0), 20);
    Mouse(wxEVT_LEFT_UP, PointOfSample(20));
    // Removing 20..35 from the marked 10..29 leaves 10..19, i.e. start + 10 for 10 samples.
    EXPECT_EQ(Slot().store->GetExcludedSegments(), (SegmentMap{{start + 10, 10}}));
    // Sample 85 was in the removed part and is back in the cleaned series.
    EXPECT_NE(Slot().store->GetCleanSpO2().at(start + 25), 0);

    // A click without a move, and a drag that ends past the plot's right edge.
    Mouse(wxEVT_LEFT_DOWN, PointOfSample(50), true);
    Mouse(wxEVT_LEFT_UP, PointOfSample(50));
    // A press and release at one point marks nothing.
    EXPECT_EQ(Slot().store->GetExcludedSegments().size(), 1u);
    Mouse(wxEVT_LEFT_DOWN, PointOfSample(50), true);
    // The pointer ends 100 pixels right of sample 55, beyond the plot.
    Mouse(wxEVT_MOTION, PointOfSample(55) + wxPoint(100, 0), true);
    Mouse(wxEVT_LEFT_UP, PointOfSample(55) + wxPoint(100, 0));
    // Past the edge counts as the last shown sample (the window shows samples 60 to 120).
    EXPECT_EQ(Slot().store->GetExcludedSegments(),
              (SegmentMap{{start + 10, 10}, {start + 50, 11}}));
}

TEST_F(FrameSession, WithoutASessionClicksAndDragsChangeNothing) {
    guitest::ModalAnswerer dialogs([](wxDialog&) { return 1; });
    guitest::MessageCatcher messages;
    // Every command in this range except print and status is pressed with no session open.
    for (int id = OxaluneFrm::ID_MINUTE; id <= OxaluneFrm::ID_OPTION; ++id)
        if (id != OxaluneFrm::ID_PRINT && id != OxaluneFrm::ID_STATUS)
            Press(id);
    Drag(10, 30);
    // The answerer returns 1 to any dialog and counts them; none may be shown.
    EXPECT_EQ(dialogs.Shown(), 0);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_TRUE(Slot().store->GetExcludedSegments().empty());
    EXPECT_EQ(Slot().sessionState, kNoSession);
    // The slot and chart keep the values the new frame started with.
    EXPECT_EQ(Slot().timeLength, 3600);
    EXPECT_EQ(Chart().GetLength(), 600);
}

TEST_F(FrameSession, RightButtonSetsTheLimitLinesAndTheCursor) {
    Open(file);
    const auto& area = Chart().GetPlotArea();
    const wxPoint origin = Slot().display->GetPanelRect().GetPosition();
    // Left of the plot: the SpO2 limit, following the pointer while the button is held.
    Mouse(wxEVT_RIGHT_DOWN, origin + wxPoint(area.left / 2, area.top), false, true);
    EXPECT_EQ(Chart().GetLimitLevel(CTrendChart::kSpO2), 100);
    Mouse(wxEVT_MOTION, origin + wxPoint(area.left / 2, area.bottom), false, true);
    // Dragging to the bottom of the plot gives 70, so the limit follows the pointer while the
    // button is held.
    EXPECT_EQ(Chart().GetLimitLevel(CTrendChart::kSpO2), 70);
    // Into the plot: another element, so tracking stops.
    Mouse(wxEVT_MOTION, origin + wxPoint((area.left + area.right) / 2, area.top + 5), false, true);
    EXPECT_FALSE(Chart().IsCursorShown());
    Mouse(wxEVT_RIGHT_UP, origin);
    // A right click in the plot shows the cursor.
    Mouse(wxEVT_RIGHT_DOWN, PointOfSample(100), false, true);
    // A right click on a sample inside the plot places the cursor there.
    EXPECT_TRUE(Chart().IsCursorShown());
    Mouse(wxEVT_RIGHT_UP, PointOfSample(100));
}

TEST_F(FrameSession, MoreInfoEditsAreWrittenBackAtCloseSession) {
    Open(file);
    {
        // Cancelled: nothing is marked as edited.
        guitest::ModalAnswerer cancel([](wxDialog&) { return wxID_CANCEL; });
        Press(OxaluneFrm::ID_MOREINFO);
        // Cancelling leaves headerModified unset, so closing writes nothing back.
        EXPECT_FALSE(Slot().headerModified);
    }
    {
        guitest::ModalAnswerer edit([](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetTitle(), "User Information");
            auto* name = guitest::Find<wxTextCtrl>(&dialog, "WxEdit_NAME");
            EXPECT_EQ(name->GetValue(), "Anna");
            EXPECT_EQ(guitest::Find<wxTextCtrl>(&dialog, "WxEdit_Age")->GetValue(), "41");
            name->ChangeValue("Bert");
            guitest::Find<wxTextCtrl>(&dialog, "WxEdit_Weight")->ChangeValue("80");
            guitest::Click(guitest::Find<wxButton>(&dialog, "WxButton1"));
            // The dialog's own return code after OK is passed on, so the frame sees the result its
            // OK handler set.
            return dialog.GetReturnCode();
        });
        Press(OxaluneFrm::ID_MOREINFO);
    }
    // The edit is only flagged in the slot; the disk still has the old header.
    EXPECT_TRUE(Slot().headerModified);
    EXPECT_EQ(ReadHeaderOf(file).name, u"Anna"); // only written at close

    {
        // Answering No to the confirmation keeps the session and its pending edit.
        guitest::MessageCatcher no({wxNO});
        Press(OxaluneFrm::ID_NEWSESSION);
        ASSERT_EQ(no.Messages().size(), 1u);
        EXPECT_EQ(no.Messages()[0].text, "Close this session ?");
        EXPECT_EQ(no.Messages()[0].caption, "Close confirm");
        EXPECT_EQ(Slot().sessionState, kFileSession);
        EXPECT_TRUE(Slot().headerModified);
    }
    guitest::MessageCatcher yes({wxYES});
    Press(OxaluneFrm::ID_NEWSESSION);
    // Closing clears the slot: no samples, no file name, a default header and a time offset of 0.
    EXPECT_EQ(Slot().sessionState, kNoSession);
    EXPECT_EQ(Slot().store->GetCount(), 0u);
    EXPECT_TRUE(Slot().fileName.empty());
    EXPECT_EQ(Slot().header, RecordingHeader());
    EXPECT_EQ(Chart().GetTimeOffset(), 0);
    const RecordingHeader written = ReadHeaderOf(file);
    EXPECT_EQ(written.name, u"Bert");
    EXPECT_EQ(written.weight, 80);
    EXPECT_EQ(written.age, 41);
    EXPECT_EQ(written.sampleCount, kSamples);
    // The file keeps its full length, kSize + 2 * 7300 bytes, so only the header was rewritten.
    EXPECT_EQ(fs::file_size(file), RecordingHeader::kSize + 2u * kSamples);
    // The file opens again with the edits.
    Open(file);
    // Reopening reads the edited header back.
    EXPECT_EQ(Slot().header.name, u"Bert");
}

TEST_F(FrameSession, ExitAsksDuringASessionAndWritesBackOnYes) {
    Open(file);
    {
        guitest::ModalAnswerer edit([](wxDialog& dialog) {
            guitest::Find<wxTextCtrl>(&dialog, "WxEdit_NAME")->ChangeValue("Carl");
            guitest::Click(guitest::Find<wxButton>(&dialog, "WxButton1"));
            return dialog.GetReturnCode();
        });
        Press(OxaluneFrm::ID_MOREINFO);
    }
    {
        guitest::MessageCatcher no({wxNO});
        // Close returns false when the user answers No, and the frame is not queued for deletion.
        EXPECT_FALSE(frame->Close());
        ASSERT_EQ(no.Messages().size(), 1u);
        EXPECT_EQ(no.Messages()[0].text, "Close this session and exit?");
        EXPECT_EQ(no.Messages()[0].caption, "Exit confirm.");
        EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
        EXPECT_EQ(Slot().sessionState, kFileSession);
    }
    guitest::MessageCatcher yes({wxYES});
    // On Yes the session is closed, the edited header is written back, and the frame is queued for
    // deletion.
    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_EQ(ReadHeaderOf(file).name, u"Carl");
    frame = nullptr; // already on its way out
}

TEST_F(FrameSession, ExitWithoutSessionAsksNothing) {
    guitest::MessageCatcher messages;
    EXPECT_TRUE(frame->Close());
    // Without a session no confirmation is asked and the frame is queued for deletion at once.
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_TRUE(messages.Messages().empty());
    frame = nullptr;
}

TEST_F(FrameSession, AnalysisParametersReanalyseOnlyWhenAValueChanged) {
    Open(file);
    // Wraps an edit of the fields in an answer that checks the dialog, clicks OK and returns the
    // dialog's return code.
    auto answerWith = [](std::function<void(CParamSetupDlg&)> edit) {
        return [edit](wxDialog& dialog) {
            auto* params = dynamic_cast<CParamSetupDlg*>(&dialog);
            EXPECT_NE(params, nullptr);
            EXPECT_EQ(dialog.GetTitle(), "Analysis Parameters");
            edit(*params);
            guitest::Click(guitest::Find<wxButton>(params, "WxBtnOk"));
            return params->GetReturnCode();
        };
    };
    // A sample added behind the analysis' back shows whether it ran again.
    Slot().store->AppendSample(70, 95);
    const std::size_t analysed = Slot().store->GetRawSpO2().size();
    {
        // The fields show the current parameters; OK without a change must not start a new
        // analysis.
        guitest::ModalAnswerer unchanged(answerWith([](CParamSetupDlg& dialog) {
            EXPECT_EQ(guitest::Find<wxTextCtrl>(&dialog, "WxEditSpo2Red")->GetValue(), "88");
            EXPECT_EQ(guitest::Find<wxTextCtrl>(&dialog, "WxEditSpo2Change")->GetValue(), "4");
            EXPECT_EQ(guitest::Find<wxTextCtrl>(&dialog, "WxEditPulseCount")->GetValue(), "8");
        }));
        Press(OxaluneFrm::ID_OPTION);
    }
    EXPECT_EQ(Slot().store->GetRawSpO2().size(), analysed);
    {
        guitest::ModalAnswerer changed(answerWith([](CParamSetupDlg& dialog) {
            // A changed value starts the analysis again and reaches both the store and the chart.
            guitest::Find<wxTextCtrl>(&dialog, "WxEditSpo2Red")->ChangeValue("90");
        }));
        Press(OxaluneFrm::ID_OPTION);
    }
    EXPECT_EQ(Slot().store->GetRawSpO2().size(), analysed + 1);
    EXPECT_EQ(Slot().store->GetCriteriaLevel(), 90);
    EXPECT_EQ(Chart().GetCriteriaLevel(), 90);
    {
        guitest::ModalAnswerer cancelled([](wxDialog&) { return 0; });
        // A return of 0 keeps the last accepted value.
        Press(OxaluneFrm::ID_OPTION);
    }
    EXPECT_EQ(Slot().store->GetCriteriaLevel(), 90);
}

TEST_F(FrameSession, DeviceSessionDisablesTheConverterAndForcesOneMinute) {
    // The COM number is set before the state change, since the status text of a device session
    // shows it.
    Slot().comNumber = 3;
    frame->SetSessionState(0, kDeviceSession);
    EXPECT_FALSE(frame->BuildPopupMenu()->IsEnabled(OxaluneFrm::ID_MENU_CONVERTER));
    EXPECT_TRUE(frame->BuildPopupMenu()->IsEnabled(OxaluneFrm::ID_MENU_LANGUAGE));
    // A device session forces the length to 60 seconds whatever is asked for.
    frame->SetTimeLength(3600); // a device window always shows the last minute
    EXPECT_EQ(Slot().timeLength, 60);
    EXPECT_EQ(Chart().GetLength(), 600); // unchanged: already 60 after the state change
    frame->SetSessionState(0, kNoSession);
    // Leaving the device session enables the converter again.
    EXPECT_TRUE(frame->BuildPopupMenu()->IsEnabled(OxaluneFrm::ID_MENU_CONVERTER));
}

TEST_F(FrameSession, ToolTipsFollowTheLanguage) {
    Open(file);
    // Replaces three entries of the current text table; RefreshTexts applies them to the tooltips
    // and the status text.
    i18n::CurrentTexts()[10141] = u"Eine Minute";
    i18n::CurrentTexts()[10101] = u"Sitzung schliessen";
    i18n::CurrentTexts()[10099] = u" Datei:";
    frame->RefreshTexts();
    EXPECT_EQ(Button("WxBitmapButton6")->GetToolTipText(), "Eine Minute");
    EXPECT_EQ(Button("WxBitmapButton5")->GetToolTipText(), "Sitzung schliessen");
    EXPECT_TRUE(Slot().statusText.StartsWith(" Datei:"));
    // With the table emptied, the frame falls back to its built-in English texts.
    i18n::CurrentTexts().clear();
    frame->RefreshTexts();
    EXPECT_EQ(Button("WxBitmapButton6")->GetToolTipText(), "1 Minute Trend");
}
