#include "../support/temp_dir.h"
#include "display/graph_setting.h"
#include "frame/oxalune_frm.h"
#include "frame_test_util.h"
#include "gtk_driver.h"
#include "gui_test_util.h"
#include "report/report_printing.h"
#include "ui/print_data.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/gtk/print.h>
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

/// Output of a shell command (poppler's pdfinfo and pdftotext).
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

/// Pages of the PDF file at path once it is complete, waiting (with the GUI running) up to ten
/// seconds for the print job to write it; 0 when it does not appear.
int WaitForPdfPages(const std::filesystem::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        guitest::Flush();
        if (std::filesystem::exists(path)) {
            const std::string info = Shell("pdfinfo '" + path.string() + "' 2>/dev/null");
            const auto at = info.find("Pages:");
            if (at != std::string::npos)
                return std::stoi(info.substr(at + 6));
        }
        wxMilliSleep(50);
    }
    return 0;
}

/// Starts the run's print choice afresh, as at program start (the dialog keeps the last printer
/// and file, and would ask before replacing a file of an earlier test).
void ForgetPrintChoice() {
    DeleteSharedPrintData();
    CreateSharedPrintData();
}

/// The printer and output file of the run's print choice.
std::pair<std::string, std::string> ChosenPrinterAndFile() {
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(SharedPrintData->GetNativeData());
    if (!native || !native->GetPrintConfig())
        return {};
    const gchar* printer = gtk_print_settings_get_printer(native->GetPrintConfig());
    const gchar* uri =
        gtk_print_settings_get(native->GetPrintConfig(), GTK_PRINT_SETTINGS_OUTPUT_URI);
    gchar* file = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
    std::pair<std::string, std::string> result{printer ? printer : "", file ? file : ""};
    g_free(file);
    return result;
}

/// Answers the system print dialog once it shows, as a user would: with a path, chooses
/// "Print to File" into it and presses Print; without one, presses Cancel. Gives up (Cancel)
/// after twenty seconds so that a stuck dialog cannot hang the tests.
class SystemPrintDialogAnswer {
public:
    explicit SystemPrintDialogAnswer(std::string pdf) : m_pdf(std::move(pdf)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        guitest::EveryUntilDone([this, deadline] {
            GtkPrintUnixDialog* dialog = guitest::FindPrintDialog();
            if (!dialog)
                return false;
            if (std::chrono::steady_clock::now() > deadline) {
                m_gaveUp = true;
                return guitest::PressDialogButton(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            }
            if (m_pdf.empty()) {
                m_shown = true;
                return guitest::PressDialogButton(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            }
            if (!m_shown) {
                // The dialog starts from the last run's choice; the file is new every time.
                m_shown = true;
                guitest::ChoosePrintToFile(dialog, m_pdf);
                return false;
            }
            // The printers appear one by one as their backends report them.
            if (guitest::SelectedPrinter(dialog) != "Print to File")
                return false;
            return guitest::PressDialogButton(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        });
    }
    bool Shown() const { return m_shown; }
    bool GaveUp() const { return m_gaveUp; }

private:
    std::string m_pdf;
    bool m_shown = false;
    bool m_gaveUp = false;
};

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

TEST_F(FramePrint, SystemPrintDialogPrintsToFileOrCancels) {
    testutil::TempDir dir;
    frame->Show();
    frame->SetTimeLength(600);
    const struct {
        const char* what;
        bool print; // Print in the system dialog, else Cancel
    } cases[] = {{"cancelled", false}, {"printed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetPrintChoice();
        const auto pdf = dir / (std::string(c.what) + ".pdf");
        guitest::MessageCatcher catcher;
        SystemPrintDialogAnswer answer(c.print ? pdf.string() : "");
        {
            guitest::ModalAnswerer settings(
                [](wxDialog& d) { return Choose(d, "WxRadioButton2", "WxButton1"); });
            Print();
        }
        EXPECT_TRUE(answer.Shown());
        EXPECT_FALSE(answer.GaveUp());
        if (c.print) {
            EXPECT_TRUE(catcher.Messages().empty());
            // The full study of 7260 samples in spans of 3 x 600.
            EXPECT_EQ(WaitForPdfPages(pdf), 5);
            EXPECT_NE(Shell("pdftotext '" + pdf.string() + "' -").find("Full Study Report"),
                      std::string::npos);
            // The dialog's choice stays for the rest of the run.
            EXPECT_EQ(ChosenPrinterAndFile(),
                      std::make_pair(std::string("Print to File"), pdf.string()));
        } else {
            ASSERT_EQ(catcher.Messages().size(), 1u);
            EXPECT_EQ(catcher.Messages()[0].text, "You canceled printing");
            EXPECT_EQ(catcher.Messages()[0].caption, "Printing");
            EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
            EXPECT_EQ(ChosenPrinterAndFile().first, "");
        }
    }
}

TEST_F(FramePrint, PreviewPrintButtonUsesTheSystemPrintDialog) {
    testutil::TempDir dir;
    ForgetPrintChoice();
    frame->Show();
    frame->SetTimeLength(600);
    {
        guitest::ModalAnswerer settings(
            [](wxDialog& d) { return Choose(d, "WxRadioButton2", "WxButton2"); });
        Print();
    }
    const auto previews = PreviewFrames();
    ASSERT_EQ(previews.size(), 1u);
    guitest::Flush();
    auto* printButton = previews[0]->FindWindow(wxID_PREVIEW_PRINT);
    ASSERT_NE(printButton, nullptr);
    const auto pdf = dir / "preview.pdf";
    guitest::MessageCatcher catcher;
    SystemPrintDialogAnswer answer(pdf.string());
    guitest::Click(printButton);
    EXPECT_TRUE(answer.Shown());
    EXPECT_FALSE(answer.GaveUp());
    EXPECT_EQ(WaitForPdfPages(pdf), 5);
    EXPECT_TRUE(catcher.Messages().empty());
}
