/*
 * Tests MyPrintout and the report printing functions with a recording drawer in place of real
 * report drawing, so each check reads which page numbers, page rectangles and colour flags the
 * drawer was given. PrintoutOnBitmap gives a printout a memory DC and a printer page size, as the
 * framework does before printing a page. Print jobs go through a hook that returns a chosen
 * outcome, and shown messages are caught, so no printer is needed. The preview test skips when the
 * platform offers no preview.
 */
#include "gui_test_util.h"
#include "report/my_printout.h"
#include "report/report_printing.h"
#include "ui/print_data.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/print.h>

namespace {

/// Records the pages a drawer was asked for.
struct DrawLog {
    // The three vectors grow together, one entry per drawer call, so index i describes the same
    // call in each.
    std::vector<int> pages;
    std::vector<wxRect> rects;
    std::vector<bool> colours;
    report::PageDrawer Drawer() {
        // The lambda captures this, so the DrawLog must outlive every printout given the drawer.
        return [this](wxDC&, const wxRect& page, bool colour, int number) {
            pages.push_back(number);
            rects.push_back(page);
            colours.push_back(colour);
        };
    }
};

/// A printout as the printing framework would set it up for one page.
class PrintoutOnBitmap {
public:
    // m_bitmap is declared before m_dc, so it is built first and the memory DC can draw on it. The
    // printout keeps a pointer to m_dc, which must be cleared before this object is destroyed.
    PrintoutOnBitmap(MyPrintout& printout, wxSize bitmapSize, wxSize pageSize)
        : m_bitmap(bitmapSize), m_dc(m_bitmap) {
        printout.SetDC(&m_dc);
        printout.SetPageSizePixels(pageSize.x, pageSize.y);
    }
    wxDC& DC() { return m_dc; }

private:
    wxBitmap m_bitmap;
    wxMemoryDC m_dc;
};

} // namespace

TEST(MyPrintout, PagesAndPageInfo) {
    DrawLog log;
    MyPrintout printout("SpO2 Report", log.Drawer());
    EXPECT_EQ(printout.GetTitle(), "SpO2 Report");
    // A stored count of zero or below reads as one page. Pages run from 1 to the count, and that
    // whole span is also the preselected range.
    for (const auto& [stored, expected] : {std::pair{0, 1}, {-3, 1}, {1, 1}, {4, 4}}) {
        printout.SetPageCount(stored);
        EXPECT_EQ(printout.GetPageCount(), expected);
        int minPage = 0, maxPage = 0, from = 0, to = 0;
        printout.GetPageInfo(&minPage, &maxPage, &from, &to);
        EXPECT_EQ(minPage, 1);
        EXPECT_EQ(maxPage, expected);
        EXPECT_EQ(from, 1);
        EXPECT_EQ(to, expected);
        EXPECT_FALSE(printout.HasPage(0));
        EXPECT_TRUE(printout.HasPage(1));
        EXPECT_TRUE(printout.HasPage(expected));
        EXPECT_FALSE(printout.HasPage(expected + 1));
    }
}

TEST(MyPrintout, PrintPageMapsPrinterPixelsToTheDc) {
    DrawLog log;
    MyPrintout printout("SpO2 Report", log.Drawer());
    printout.SetPageCount(3);
    EXPECT_FALSE(printout.OnPrintPage(1)); // no device context yet
    EXPECT_TRUE(log.pages.empty());

    // A preview: a 4960 x 7016 printer page shown on a 496 x 701 bitmap.
    PrintoutOnBitmap target(printout, wxSize(496, 701), wxSize(4960, 7016));
    CreateSharedPrintData();
    // The drawer's colour flag follows the shared print data, set to monochrome here.
    SharedPrintData->SetColour(false);
    EXPECT_TRUE(printout.OnPrintPage(2));
    ASSERT_EQ(log.pages, std::vector<int>{2});
    EXPECT_EQ(log.rects[0], wxRect(0, 0, 4960, 7016));
    EXPECT_FALSE(log.colours[0]);
    double sx = 0, sy = 0;
    target.DC().GetUserScale(&sx, &sy);
    // 496 / 4960 is exactly 0.1, but 701 / 7016 is about 0.09991, so the vertical scale is checked
    // only to within 0.0001.
    EXPECT_DOUBLE_EQ(sx, 0.1);
    EXPECT_NEAR(sy, 0.1, 0.0001);
    // This restores the shared colour setting and drops the DC pointer, since target is destroyed
    // before printout at the end of the test.
    SharedPrintData->SetColour(true);
    printout.SetDC(nullptr);
}

TEST(ReportPrinting, MessagesOfAPrintJob) {
    DrawLog log;
    const struct {
        report::PrintOutcome outcome;
        const char* message; // empty: none
    } cases[] = {
        {report::PrintOutcome::Printed, ""},
        {report::PrintOutcome::Cancelled, "You canceled printing"},
        {report::PrintOutcome::PrinterError,
         "There was a problem printing. Please check your system's printer settings."},
    };
    for (const auto& c : cases) {
        int pagesSeen = 0;
        // The hook stands in for the print job and returns the outcome under test. PrintReport
        // returns true only for Printed.
        report::SetPrintJobHook([&](wxWindow*, MyPrintout& printout) {
            pagesSeen = printout.GetPageCount();
            return c.outcome;
        });
        guitest::MessageCatcher catcher;
        EXPECT_EQ(report::PrintReport(nullptr, 0, log.Drawer()),
                  c.outcome == report::PrintOutcome::Printed);
        EXPECT_EQ(pagesSeen, 1); // a count of 0 is printed as one page
        if (*c.message) {
            ASSERT_EQ(catcher.Messages().size(), 1u);
            EXPECT_EQ(catcher.Messages()[0].text, c.message);
            EXPECT_EQ(catcher.Messages()[0].caption, "Printing");
        } else {
            EXPECT_TRUE(catcher.Messages().empty());
        }
    }
    // The hook captured loop locals by reference, so it is replaced with an empty one before the
    // test ends.
    report::SetPrintJobHook({});
}

TEST(ReportPrinting, PreviewFrame) {
    DrawLog log;
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    guitest::MessageCatcher catcher;
    wxPrintPreview* preview = nullptr;
    // A null result means no preview could be made. On success, preview receives the
    // wxPrintPreview that was built.
    wxWindow* window = report::PreviewReport(parent, 2, log.Drawer(), &preview);
    if (!window) {
        // No printing backend on this machine: the user is told so.
        ASSERT_EQ(catcher.Messages().size(), 1u);
        EXPECT_EQ(catcher.Messages()[0].caption, "Printing");
        parent->Destroy();
        GTEST_SKIP() << "no print preview available";
    }
    auto* frame = dynamic_cast<wxPreviewFrame*>(window);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetTitle(), "SpO2 Report Print Preview");
    EXPECT_EQ(frame->GetName(), "frame");
    // 650 high; the toolkit widens the frame when its control bar needs more than 600.
    EXPECT_EQ(frame->GetSize().y, 650);
    EXPECT_GE(frame->GetSize().x, 600);
    EXPECT_EQ(frame->GetParent(), parent);
    ASSERT_TRUE(preview);
    // The preview holds two printouts, one for display and one for printing from the preview, and
    // each must carry the page count 2.
    EXPECT_EQ(static_cast<MyPrintout*>(preview->GetPrintout())->GetPageCount(), 2);
    EXPECT_EQ(static_cast<MyPrintout*>(preview->GetPrintoutForPrinting())->GetPageCount(), 2);
    // Flushing runs pending events, so the preview lays out and draws its first page before these
    // checks.
    guitest::Flush();
    EXPECT_EQ(preview->GetMaxPage(), 2);
    EXPECT_FALSE(log.pages.empty()); // the preview drew its first page
    EXPECT_TRUE(catcher.Messages().empty());
    // The frame is closed and flushed before its parent is destroyed.
    frame->Close(true);
    guitest::Flush();
    parent->Destroy();
    guitest::Flush();
}
