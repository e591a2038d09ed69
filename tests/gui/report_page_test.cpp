/*
 * Checks the report pages by drawing them into memory bitmaps and measuring the pixels.
 * CountColour counts pixels near a colour, InkRows counts rows that are not white, and InkBox
 * finds the box around the dark pixels. Most tests load a recorded night through LoadFixture. Its
 * Recording owns the header and sample store that ReportInputs points at, so it must outlive any
 * inputs built from it. Render is the path every in-memory page takes, while the PDF test compares
 * a PNG written by the report code with the PDF page rasterised by pdftoppm. Images are saved to
 * the test output folder for a person to look at.
 */
#include "../support/temp_dir.h"
#include "gui_test_util.h"
#include "recording/recording_file.h"
#include "recording/recording_header.h"
#include "recording/sample_store.h"
#include "report/page_count.h"
#include "report/report_page.h"
#include "report/report_render.h"
#include "report/report_thumbnail.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/imagpng.h>

namespace {

/// A4 at 150 dpi, as the report subcommand writes PNG files.
constexpr int kPageWidth = 1240;
// 1240 × 1754 pixels is 8.27 × 11.69 inches at 150 dpi.
constexpr int kPageHeight = 1754;

// Draws the given page of the report type on a white 24-bit bitmap of width × height and returns
// it as an image. Pixels the report leaves untouched stay white, which is what InkRows treats as
// blank.
wxImage Render(int type, const report::ReportInputs& inputs, bool colour = true, int page = 1,
               int width = kPageWidth, int height = kPageHeight) {
    wxBitmap bitmap(width, height, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    report::DrawReportPage(type, dc, wxRect(0, 0, width, height), colour, page, inputs);
    // The bitmap is released from the DC before conversion so that the drawing is in the bitmap
    // when it is read.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

/// Pixels of image within rect whose colour is close to c.
int CountColour(const wxImage& image, const wxColour& c, wxRect rect = wxRect()) {
    // An empty rect, the default, means the whole image.
    if (rect.IsEmpty())
        rect = wxRect(image.GetSize());
    int n = 0;
    // A pixel matches when each channel is within 39 of c. So (30, 170, 20) counts as the green
    // (0, 200, 0), but the grey (128, 128, 128) matches neither trace colour.
    for (int y = rect.y; y < rect.GetBottom(); ++y)
        for (int x = rect.x; x < rect.GetRight(); ++x)
            if (std::abs(image.GetRed(x, y) - c.Red()) < 40 &&
                std::abs(image.GetGreen(x, y) - c.Green()) < 40 &&
                std::abs(image.GetBlue(x, y) - c.Blue()) < 40)
                ++n;
    return n;
}

/// Rows of image that hold anything but white, as [first, last] runs.
int InkRows(const wxImage& image, int fromY, int toY) {
    int rows = 0;
    // A row counts once as soon as one pixel has any channel below 250; the break stops scanning
    // the rest of that row.
    for (int y = fromY; y < toY; ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) < 250 || image.GetGreen(x, y) < 250 ||
                image.GetBlue(x, y) < 250) {
                ++rows;
                break;
            }
    return rows;
}

void Save(const wxImage& image, const std::string& name) {
    // The PNG handler is added only if none is registered yet, so repeated saves do not stack
    // handlers.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // Creates the output folder if it does not exist yet.
    std::filesystem::create_directories(OXALUNE_TEST_OUTPUT);
    image.SaveFile(std::string(OXALUNE_TEST_OUTPUT) + "/" + name, wxBITMAP_TYPE_PNG);
}

// Owns the header and sample store that a report reads. Inputs hands out pointers to these
// members, so the Recording has to stay alive while the inputs are used.
struct Recording {
    RecordingHeader header;
    CSampleStore store;
    report::ReportInputs Inputs(int type = report::kSummaryReport) {
        report::ReportInputs in;
        in.header = &header;
        in.store = &store;
        // The page count is worked out from the type, the number of samples and the inputs'
        // default shown span, before any caller changes that span.
        in.pageCount = report::ReportPageCount(type, store.GetCount(), in.shownSpan);
        return in;
    }
};

// EXPECT_EQ rather than ASSERT lets the test go on with whatever was loaded when the file does not
// open.
std::unique_ptr<Recording> LoadFixture() {
    auto r = std::make_unique<Recording>();
    const auto result =
        recording::OpenRecording(std::string(OXALUNE_TEST_DATA) + "/report_night.spoR",
                                 recording::OpenMode::ReadOnly, r->header, r->store);
    EXPECT_EQ(result, recording::OpenResult::Opened);
    return r;
}

} // namespace

TEST(ReportPage, EveryTypeOfTheFixtureDraws) {
    auto r = LoadFixture();
    // One excluded stretch gives the pages something to draw in grey.
    r->store.SetExcludedSegments({{1000, 120}});
    const char* names[] = {"summary", "oximetry", "strip", "full"};
    // Types 0 to 3 are the four reports named in names, in that order.
    for (int type = 0; type < 4; ++type) {
        // The margin check below uses kPageHeight * 5 / 100 - 2 = 87 - 2, so the top 85 rows of
        // every page must be blank.
        const wxImage colour = Render(type, r->Inputs(type));
        Save(colour, std::string("report_") + names[type] + ".png");
        // SpO2 trace in green, pulse trace in blue, excluded stretch in grey.
        EXPECT_GT(CountColour(colour, wxColour(0, 200, 0)), 500) << names[type];
        EXPECT_GT(CountColour(colour, wxColour(0, 0, 255)), 500) << names[type];
        EXPECT_GT(CountColour(colour, wxColour(128, 128, 128)), 200) << names[type];
        // Nothing is drawn in the outer margins of the paper's top and bottom.
        EXPECT_EQ(InkRows(colour, 0, kPageHeight * 5 / 100 - 2), 0) << names[type];

        // A black-and-white printer: no colour at all, the same layout.
        const wxImage mono = Render(type, r->Inputs(type), false);
        Save(mono, std::string("report_") + names[type] + "_mono.png");
        // The mono page must have no pixel near either trace colour.
        EXPECT_EQ(CountColour(mono, wxColour(0, 200, 0)), 0) << names[type];
        EXPECT_EQ(CountColour(mono, wxColour(0, 0, 255)), 0) << names[type];
        // Equal counts of ink rows in both images show that the monochrome page keeps the colour
        // page's layout.
        EXPECT_EQ(InkRows(mono, 0, kPageHeight), InkRows(colour, 0, kPageHeight)) << names[type];
    }
}

TEST(ReportPage, LayoutScalesWithThePage) {
    // The same page at twice the resolution has its ink at twice the height.
    auto r = LoadFixture();
    // 620 × 877 and 1240 × 1754 differ by exactly a factor of two in each direction.
    const wxImage small = Render(report::kOxiMetryReport, r->Inputs(), true, 1, 620, 877);
    const wxImage large = Render(report::kOxiMetryReport, r->Inputs(), true, 1, 1240, 1754);
    const int smallRows = InkRows(small, 0, 877);
    const int largeRows = InkRows(large, 0, 1754);
    // The tolerance is a twelfth of the large count. With 1200 ink rows there, the small page must
    // have between 550 and 650.
    EXPECT_NEAR(largeRows, 2 * smallRows, largeRows / 12);
}

TEST(ReportPage, BadInputStillDraws) {
    // One recording to draw: how many samples, the shown start and span, the display ranges and
    // the criteria level.
    struct Case {
        const char* name;
        int samples;
        std::int64_t from, span;
        report::DisplayRanges ranges;
        int criteria;
    };
    // The cases reach the edges: no samples, a zero or very short span, 90000 samples and span,
    // criteria 0 and 100, and a start of 9000 with only 5000 samples.
    const Case cases[] = {
        {"empty", 0, 0, 3600, report::kDefaultDisplayRanges, 88},
        {"one_sample", 1, 0, 3600, report::kDefaultDisplayRanges, 88},
        {"span_zero", 600, 0, 0, report::kDefaultDisplayRanges, 88},
        {"short_span", 600, 0, 30, report::kDefaultDisplayRanges, 88},
        {"more_than_a_day", 90000, 0, 90000, {1, 0, 1, 0}, 0},
        {"widest_ranges", 5000, 4000, 3600, {100, 0, 350, 0}, 100},
        {"past_the_end", 5000, 9000, 600, {100, 99, 350, 349}, 88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording r;
        // Long name and comment strings fill the header text of every page.
        r.header.name = std::u16string(31, u'W');
        r.header.comments = std::u16string(255, u'M');
        r.header.startTime = u"12/31/23 23:59:59";
        // The two values step through 40 to 239 and 0 to 127, so every case with samples has
        // changing readings.
        for (int i = 0; i < c.samples; ++i)
            r.store.AppendSample(static_cast<std::uint8_t>(40 + i % 200),
                                 static_cast<std::uint8_t>(i % 128));
        r.store.SetCriteriaLevel(c.criteria);
        r.store.Analyse();
        // Types -1 and 4 lie outside the four reports drawn above, so out-of-range types are drawn
        // too.
        for (int type = -1; type <= 4; ++type) {
            report::ReportInputs in = r.Inputs(type);
            in.shownFirst = c.from;
            in.shownSpan = c.span;
            in.ranges = c.ranges;
            // The page drawn is the last one the printout would have for this case's span.
            const int pages =
                report::PrintoutPageCount(report::ReportPageCount(type, c.samples, c.span));
            const wxImage page = Render(type, in, true, pages, 620, 877);
            // More than 20 inked rows means the page was not left blank.
            EXPECT_GT(InkRows(page, 0, 877), 20);
            if (std::string(c.name) == "empty" && type == report::kOxiMetryReport)
                Save(page, "report_empty_oximetry.png");
            if (std::string(c.name) == "more_than_a_day" && type == report::kSummaryReport)
                Save(page, "report_day_summary.png");
        }
    }
}

TEST(ReportPage, NoHeaderOrStoreDrawsAnEmptyReport) {
    // Default inputs carry no header or store pointer; the page must still draw more than 20 rows
    // of ink.
    const wxImage page = Render(report::kSummaryReport, report::ReportInputs{}, true, 1, 620, 877);
    EXPECT_GT(InkRows(page, 0, 877), 20);
}

TEST(ReportPage, ThumbnailsShowEachReport) {
    std::vector<wxImage> images;
    for (int type = 0; type < 4; ++type) {
        const wxBitmap thumbnail = report::ReportThumbnail(type);
        // ASSERT stops the test at a thumbnail of the wrong size, before the byte comparison below
        // reads 170 × 240 pixels from it.
        ASSERT_EQ(thumbnail.GetSize(), wxSize(170, 240));
        images.push_back(thumbnail.ConvertToImage());
        Save(images.back(), "thumbnail_" + std::to_string(type) + ".png");
        EXPECT_GT(InkRows(images.back(), 0, 240), 60);
    }
    // Each of the 6 pairs is compared over all 170 × 240 × 3 RGB bytes, so no two reports may
    // share one picture.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(memcmp(images[a].GetData(), images[b].GetData(), 170 * 240 * 3), 0);
}

namespace {

/// The rows and columns that hold ink (darker than mid grey): top, bottom, left, right.
wxRect InkBox(const wxImage& image) {
    // Bounds start inverted, so an image with no dark pixel yields a box from (width, height) to
    // (-1, -1).
    int top = image.GetHeight(), bottom = -1, left = image.GetWidth(), right = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128 &&
                image.GetBlue(x, y) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return wxRect(wxPoint(left, top), wxPoint(right, bottom));
}

} // namespace

TEST(ReportPage, PngPageIsThePdfPageScaled) {
    // Fonts and line heights of a PNG page are the printed (PDF) page's, scaled: the page does
    // not run longer or shorter at any resolution.
    auto r = LoadFixture();
    testutil::TempDir dir;
    const report::ReportInputs in = r->Inputs(report::kOxiMetryReport);
    std::string error;
    const std::string pdf = (dir / "page.pdf").string();
    // Page 1 of the oximetry report is written as a PDF once and then compared at two resolutions.
    ASSERT_TRUE(report::RenderReportPdf(pdf, report::kOxiMetryReport, {1}, false, in, error))
        << error;
    // The PNGs are read back through wxImage, which needs the handler registered.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    for (const int dpi : {150, 72}) {
        SCOPED_TRACE(dpi);
        const std::string png = (dir / ("page" + std::to_string(dpi) + ".png")).string();
        ASSERT_TRUE(report::RenderReportPng(png, report::kOxiMetryReport, 1, false, dpi, in, error))
            << error;
        const std::string raster = (dir / ("raster" + std::to_string(dpi))).string();
        // pdftoppm rasterises the PDF at the same dpi. With -singlefile it writes the given name
        // plus .png, which is why raster + ".png" is opened below. The paths are in single quotes
        // for the shell.
        ASSERT_EQ(std::system(("pdftoppm -r " + std::to_string(dpi) + " -singlefile -png '" + pdf +
                               "' '" + raster + "'")
                                  .c_str()),
                  0);
        const wxRect drawn = InkBox(wxImage(png, wxBITMAP_TYPE_PNG));
        const wxRect printed = InkBox(wxImage(raster + ".png", wxBITMAP_TYPE_PNG));
        // Every edge of the two ink boxes may differ by at most one pixel.
        EXPECT_NEAR(drawn.GetTop(), printed.GetTop(), 1);
        EXPECT_NEAR(drawn.GetBottom(), printed.GetBottom(), 1);
        EXPECT_NEAR(drawn.GetLeft(), printed.GetLeft(), 1);
        EXPECT_NEAR(drawn.GetRight(), printed.GetRight(), 1);
    }
}
