#include "display/graph_setting.h"
#include "frame/oxalune_frm.h"
#include "frame_test_util.h"
#include "gui_test_util.h"
#include "report/report_printing.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/print.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace {

const std::string kFixture = std::string(OXALUNE_TEST_DATA) + "/report_night.spoR";

/// The open preview frames.
std::vector<wxPreviewFrame*> PreviewFrames() {
    std::vector<wxPreviewFrame*> frames;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(window);
            preview && !preview->IsBeingDeleted())
            frames.push_back(preview);
    return frames;
}

/// Answers the print settings dialog: checks radio (when given), then presses button.
int Choose(wxDialog& dialog, const char* radio, const char* button) {
    if (radio) {
        auto* choice = guitest::Find<wxRadioButton>(&dialog, radio);
        choice->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, choice->GetId());
        event.SetEventObject(choice);
        choice->GetEventHandler()->ProcessEvent(event);
    }
    guitest::Click(guitest::Find<wxWindow>(&dialog, button));
    return dialog.GetReturnCode();
}

struct FramePrint : ::testing::Test {
    OxaluneFrm* frame = nullptr;
    void SetUp() override {
        frame = guitest::NewLaidOutFrame();
        ASSERT_TRUE(frame->OpenRecording(kFixture, recording::OpenMode::ReadOnly));
    }
    void TearDown() override {
        for (wxPreviewFrame* preview : PreviewFrames())
            preview->Close(true);
        guitest::Flush();
        frame->Destroy();
        guitest::Flush();
    }
    void Print() {
        wxCommandEvent click(wxEVT_BUTTON, OxaluneFrm::ID_PRINT);
        frame->GetEventHandler()->ProcessEvent(click);
    }
};

} // namespace

TEST_F(FramePrint, PreviewOfTheFullStudyOfTheShownSpan) {
    frame->SetTimeLength(600);
    guitest::MessageCatcher catcher;
    {
        guitest::ModalAnswerer answer(
            [](wxDialog& d) { return Choose(d, "WxRadioButton2", "WxButton2"); });
        Print();
        EXPECT_EQ(answer.Shown(), 1);
    }
    EXPECT_EQ(frame->ReportType(), 3);
    EXPECT_EQ(frame->ReportPages(), 5); // 7260 samples in spans of 3 x 600
    const auto previews = PreviewFrames();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0]->GetTitle(), "SpO2 Report Print Preview");
    EXPECT_EQ(previews[0]->GetParent(), frame);
    EXPECT_TRUE(catcher.Messages().empty());

    // The pages are drawn from the view's recording.
    wxBitmap bitmap(620, 877, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        frame->DrawCurrentReportPage(dc, wxRect(0, 0, 620, 877), true, 2);
    }
    const wxImage image = bitmap.ConvertToImage();
    int green = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetGreen(x, y) > 150 && image.GetRed(x, y) < 100 && image.GetBlue(x, y) < 100)
                ++green;
    EXPECT_GT(green, 100);
}

TEST_F(FramePrint, PrintingAndItsMessages) {
    int pagesPrinted = 0;
    report::SetPrintJobHook([&](wxWindow* parent, MyPrintout& printout) {
        EXPECT_EQ(parent, frame);
        EXPECT_EQ(printout.GetTitle(), "SpO2 Report");
        pagesPrinted = printout.GetPageCount();
        return report::PrintOutcome::Cancelled;
    });
    guitest::MessageCatcher catcher;
    {
        guitest::ModalAnswerer answer(
            [](wxDialog& d) { return Choose(d, "WxRadioButton3", "WxButton1"); });
        Print();
    }
    report::SetPrintJobHook({});
    EXPECT_EQ(frame->ReportType(), 1);
    EXPECT_EQ(pagesPrinted, 1);
    ASSERT_EQ(catcher.Messages().size(), 1u);
    EXPECT_EQ(catcher.Messages()[0].text, "You canceled printing");
    EXPECT_EQ(catcher.Messages()[0].caption, "Printing");
    EXPECT_TRUE(PreviewFrames().empty());
}

TEST_F(FramePrint, CancelDoesNothingAndRangesStayForTheRun) {
    EXPECT_EQ(frame->ReportRanges(), report::kDefaultDisplayRanges);
    guitest::MessageCatcher catcher;
    {
        guitest::ModalAnswerer answer([](wxDialog& d) {
            if (auto* graph = dynamic_cast<GraphSetting*>(&d)) {
                guitest::Find<wxTextCtrl>(graph, "ID_TEXTCTRL2")->SetValue("60");
                guitest::Click(guitest::Find<wxWindow>(graph, "ID_BUTTON1"));
                return graph->GetReturnCode();
            }
            guitest::Click(guitest::Find<wxWindow>(&d, "WxBtnGraphSetting"));
            return Choose(d, "WxRadioButton4", "WxButton3");
        });
        Print();
        EXPECT_EQ(answer.Shown(), 2);
    }
    EXPECT_TRUE(catcher.Messages().empty());
    EXPECT_TRUE(PreviewFrames().empty());
    EXPECT_EQ(frame->ReportType(), 0); // unchanged by a cancelled command
    EXPECT_EQ(frame->ReportRanges(), (report::DisplayRanges{100, 60, 120, 50}));
}
