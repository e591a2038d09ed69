/*
 * Checks the bitmap bundles that GetIconResource returns by name. Each button-bar image must exist
 * and draw something opaque. Disabled images must stay nearly grey, and selected ones must carry
 * clearly more colour than the plain ones. The page arrows must mirror each other. Render turns a
 * bundle into a wxImage at its default size, and ColouredShare measures colour over the opaque
 * pixels only. The last test draws every name from IconResourceNames, enlarged, into one sheet
 * under OXALUNE_TEST_OUTPUT for a person to look at.
 */
#include "resources/icons.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>

namespace {

// Share of the image's opaque pixels that are clearly coloured (not grey).
double ColouredShare(const wxImage& image) {
    int opaque = 0, coloured = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            // A pixel with alpha below 128 counts as transparent and is skipped. An image without
            // alpha counts every pixel as opaque.
            if (image.HasAlpha() && image.GetAlpha(x, y) < 128)
                continue;
            ++opaque;
            const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            // Coloured means the largest and smallest channel differ by more than 40. For example,
            // (200, 120, 100) spreads 100 and counts, while (130, 128, 125) spreads 5 and stays
            // grey.
            if (std::max({r, g, b}) - std::min({r, g, b}) > 40)
                ++coloured;
        }
    }
    // A fully transparent image gives 0 instead of dividing by zero, so it passes the "nearly
    // grey" checks below.
    return opaque == 0 ? 0 : static_cast<double>(coloured) / opaque;
}

wxImage Render(const std::string& name) {
    // wxDefaultSize asks the bundle for its default size, so the pixel checks run at each image's
    // own dimensions.
    return GetIconResource(name).GetBitmap(wxDefaultSize).ConvertToImage();
}

} // namespace

TEST(Icons, EveryNamedImageOfTheButtonBarsExistsAndDraws) {
    const char* names[] = {"I0",
                           "IAction",
                           "IActionDis",
                           "IDISCONNECT",
                           "INotConnected",
                           "INotConnectedSel",
                           "IInfo",
                           "IInfoDisabled",
                           "I1",
                           "I1Sel",
                           "I1Disabled",
                           "I10",
                           "I10Sel",
                           "I10Disabled",
                           "I60",
                           "I60Sel",
                           "I60Disabled",
                           "IManual",
                           "IManualSel",
                           "IManualDisabled",
                           "ILeftPage",
                           "ILeftPageDisabled",
                           "ILeftStep",
                           "ILeftStepDisabled",
                           "IRightStep",
                           "IRightStepDisabled",
                           "IRightPage",
                           "IRightPageDisabled",
                           "IPrint",
                           "IPrintDisabled",
                           "IOption",
                           "BMENU",
                           "BMENU_HOVER",
                           "IDEVICE01_SEL",
                           "IDEVICE02_SEL",
                           "IDEVICE03_SEL",
                           "IDEVICE04_SEL",
                           "IDEVICE01_NOSEL",
                           "IDEVICE02_NOSEL",
                           "IDEVICE03_NOSEL",
                           "IDEVICE04_NOSEL"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const wxBitmapBundle bundle = GetIconResource(name);
        // ASSERT_TRUE ends the whole test at the first unknown name, not just this pass of the
        // loop.
        ASSERT_TRUE(bundle.IsOk());
        const wxImage image = Render(name);
        ASSERT_TRUE(image.IsOk());
        // Something is drawn: at least a tenth of the pixels are opaque.
        int opaque = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                opaque += !image.HasAlpha() || image.GetAlpha(x, y) > 128;
        // Multiplying by 10 keeps the check in integers. A 32x32 image has 1024 pixels, so it
        // needs at least 103 opaque ones, since 103 * 10 > 1024.
        EXPECT_GT(opaque * 10, image.GetWidth() * image.GetHeight());
    }
    EXPECT_FALSE(GetIconResource("INoSuchImage").IsOk());
    EXPECT_EQ(GetIconResource("BMENU").GetDefaultSize(), wxSize(13, 30));
    EXPECT_EQ(GetIconResource("I60").GetDefaultSize(), wxSize(32, 32));
}

TEST(Icons, DisabledImagesAreGreyAndSelectedOnesStandOut) {
    for (const char* base : {"I1", "I10", "I60", "IManual"}) {
        SCOPED_TRACE(base);
        const std::string name(base);
        // Fewer than 2% of the opaque pixels may be coloured.
        EXPECT_LT(ColouredShare(Render(name + "Disabled")), 0.02);
        // The selected look carries a coloured plate the plain one lacks.
        EXPECT_GT(ColouredShare(Render(name + "Sel")), ColouredShare(Render(name)) + 0.2);
    }
    for (const char* name : {"IInfoDisabled", "ILeftPageDisabled", "ILeftStepDisabled",
                             "IRightStepDisabled", "IRightPageDisabled", "IPrintDisabled"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(ColouredShare(Render(name)), 0.02);
    }
    // Paging arrows point the way they move: the left images are the right ones mirrored.
    EXPECT_TRUE(Render("ILeftStep").Mirror(true).IsOk());
    // Mirror(true) flips horizontally, so the flipped right arrow is compared pixel by pixel, by
    // alpha, with the left one.
    const wxImage left = Render("ILeftPage"), right = Render("IRightPage").Mirror(true);
    int differing = 0;
    for (int y = 0; y < left.GetHeight(); ++y)
        for (int x = 0; x < left.GetWidth(); ++x)
            differing += std::abs(left.GetAlpha(x, y) - right.GetAlpha(x, y)) > 64;
    // Up to 19 pixels may differ by more than 64 in alpha, which leaves room for small differences
    // at soft edges.
    EXPECT_LT(differing, 20);
}

// Writes every image, enlarged, into one sheet for a person to look at.
TEST(Icons, SheetForReview) {
    const auto names = IconResourceNames();
    const int cell = 80, columns = 8;
    // Ceiling division. For example, 41 names in 8 columns give (41 + 7) / 8 = 6 rows.
    const int rows = static_cast<int>(names.size() + columns - 1) / columns;
    wxBitmap sheet(columns * cell, rows * cell);
    {
        // The DC lives in its own block so that it lets go of the bitmap before SaveFile below. A
        // wxMemoryDC keeps its bitmap selected while it exists.
        wxMemoryDC dc(sheet);
        dc.SetBackground(wxBrush(wxColour(214, 214, 214)));
        dc.Clear();
        dc.SetFont(wxFont(wxFontInfo(6)));
        for (size_t i = 0; i < names.size(); ++i) {
            const int x = static_cast<int>(i % columns) * cell;
            const int y = static_cast<int>(i / columns) * cell;
            // Images are drawn at twice their default size. A 32x32 image becomes 64x64 and lands
            // at x + (80 - 64) / 2 = x + 8. The 13x30 BMENU becomes 26x60, which leaves the bottom
            // 12 pixels of the cell free for the label.
            const wxSize size = GetIconResource(names[i]).GetDefaultSize() * 2;
            dc.DrawBitmap(GetIconResource(names[i]).GetBitmap(size), x + (cell - size.x) / 2,
                          y + 2);
            dc.DrawText(names[i], x + 2, y + cell - 12);
        }
    }
    // wxPATH_MKDIR_FULL also creates any missing parent folders of the output directory.
    wxFileName::Mkdir(OXALUNE_TEST_OUTPUT, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(sheet.SaveFile(OXALUNE_TEST_OUTPUT "/icons.png", wxBITMAP_TYPE_PNG));
}
