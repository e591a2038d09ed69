#pragma once

// Helpers for checking drawings of the display code on memory bitmaps.

#include "display/trend_chart.h"

#include <cmath>
#include <string>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagpng.h>

namespace displaytest {

const wxColour kSpO2Colour(0, 200, 0);
const wxColour kPulseColour(0, 0, 255);
const wxColour kGrey(128, 128, 128);
const wxColour kRed(255, 0, 0);

/// A chart set up as the view panel sets it up, window 0..600 with a 60-second step.
inline CTrendChart* MakeChart(const wxSize& size) {
    auto* chart = new CTrendChart(wxSize(1, 1), *wxWHITE_BRUSH, wxColour(192, 192, 192), 0, 300, 60,
                                  *wxBLACK, {"SpO2 (%)", 100, 70, 5, kSpO2Colour},
                                  {"Pulse (bpm)", 255, 30, 15, kPulseColour});
    chart->SetTimeWindow(&chart::MinutesLabel, 0, 600, 60);
    chart->SetSize(size.x, size.y);
    return chart;
}

/// The chart painted into a fresh bitmap of its size.
inline wxImage Render(CTrendChart& chart, bool redraw = true, bool withData = true) {
    wxBitmap bitmap(chart.GetSize());
    wxMemoryDC dc(bitmap);
    chart.Paint(dc, wxPoint(0, 0), redraw, withData);
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

inline wxColour Pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

/// Number of pixels of exactly colour c in the rectangle r.
inline int CountColour(const wxImage& image, const wxRect& r, const wxColour& c) {
    int count = 0;
    for (int y = std::max(0, r.y); y < std::min(image.GetHeight(), r.y + r.height); ++y)
        for (int x = std::max(0, r.x); x < std::min(image.GetWidth(), r.x + r.width); ++x)
            if (Pixel(image, x, y) == c)
                ++count;
    return count;
}

/// Number of pixels in r whose colour is mostly the hue of c (text is anti-aliased).
inline int CountTinted(const wxImage& image, const wxRect& r, const wxColour& c) {
    int count = 0;
    for (int y = std::max(0, r.y); y < std::min(image.GetHeight(), r.y + r.height); ++y)
        for (int x = std::max(0, r.x); x < std::min(image.GetWidth(), r.x + r.width); ++x) {
            const wxColour p = Pixel(image, x, y);
            const int d = std::abs(p.Red() - c.Red()) + std::abs(p.Green() - c.Green()) +
                          std::abs(p.Blue() - c.Blue());
            if (d < 120)
                ++count;
        }
    return count;
}

/// Number of pixels in r where two pictures of one size differ.
inline int DifferingPixels(const wxImage& a, const wxImage& b, const wxRect& r) {
    int count = 0;
    for (int y = std::max(0, r.y); y < std::min(a.GetHeight(), r.y + r.height); ++y)
        for (int x = std::max(0, r.x); x < std::min(a.GetWidth(), r.x + r.width); ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y))
                ++count;
    return count;
}

/// Saves image as name.png in the test output folder; returns the path.
inline std::string SaveOutput(const wxImage& image, const std::string& name) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxFileName::Mkdir(OXALUNE_TEST_OUTPUT, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const std::string path = std::string(OXALUNE_TEST_OUTPUT) + "/" + name + ".png";
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

} // namespace displaytest
