#pragma once

#include <cstdint>

namespace report {

/// Rectangle in logical units (printer pixels).
struct PageRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
};

/// Sizes of one report page, all derived from the page width W so that the layout looks the
/// same on any paper and printer resolution. Recomputed for every page.
struct PageLayout {
    int unit = 0;             ///< U = W x 300 / 2400
    PageRect content;         ///< 85 % x 90 % of the page, centred
    int column = 0;           ///< C = content width / 8
    int rule = 0;             ///< S1, thickness of bars
    int gap = 0;              ///< S2
    int smallGap = 0;         ///< S3
    int titlePoints = 0;      ///< title font size, points
    int textPoints = 0;       ///< text, label and table font size, points
    int penWidth = 0;         ///< W / 600, at least 1
    int stripChartHeight = 0; ///< one strip of the strip chart report
    int fullStudyHeight = 0;  ///< one strip of the full study report and the graphic summary
    int eventBandHeight = 0;  ///< the event band under a strip
};

/// The layout of page for a screen of dpi pixels per inch (fonts scale with U / dpi).
PageLayout ComputePageLayout(const PageRect& page, int dpi);

/// value mapped into [0, length] as offset x length / span in 64-bit integers; 0 for span 0.
int ScaleOffset(std::int64_t offset, std::int64_t length, std::int64_t span);

} // namespace report
