/*
 * Derives every size of a report page from its width, and maps offsets onto lengths in 64-bit
 * arithmetic.
 */
#include "report/page_layout.h"

#include <cmath>

namespace report {

namespace {
int RoundPoints(int unit, int size, int dpi) {
    // A dpi of 0 or less is taken as 96, so the division below is defined.
    if (dpi <= 0)
        dpi = 96;
    // Points are unit x size / dpi, rounded and at least 1: a 2400-pixel page gives unit 300, and
    // at 96 dpi the 12-point title becomes 38 points.
    const int points = static_cast<int>(std::lround(static_cast<double>(unit) * size / dpi));
    return points < 1 ? 1 : points;
}
} // namespace

PageLayout ComputePageLayout(const PageRect& page, int dpi) {
    PageLayout layout;
    const int w = page.width < 0 ? 0 : page.width;
    const int h = page.height < 0 ? 0 : page.height;
    // Widened to 64 bits so that multiplying a large width by 300 cannot overflow.
    layout.unit = static_cast<int>(static_cast<std::int64_t>(w) * 300 / 2400);
    layout.content.width = w * 85 / 100;
    layout.content.height = h * 90 / 100;
    layout.content.x = page.x + (w - layout.content.width) / 2;
    layout.content.y = page.y + (h - layout.content.height) / 2;
    layout.column = layout.content.width / 8;
    layout.rule = layout.unit / 100 + 1;
    layout.gap = layout.unit / 100 + 1;
    layout.smallGap = layout.unit / 150 + 1;
    layout.titlePoints = RoundPoints(layout.unit, 12, dpi);
    layout.textPoints = RoundPoints(layout.unit, 9, dpi);
    layout.penWidth = w / 600 < 1 ? 1 : w / 600;
    const int fifth = layout.content.width / 5;
    layout.stripChartHeight = fifth * 48 / 35;
    layout.fullStudyHeight = fifth * 24 / 35;
    layout.eventBandHeight = layout.unit / 6 + 1;
    return layout;
}

int ScaleOffset(std::int64_t offset, std::int64_t length, std::int64_t span) {
    if (span == 0)
        return 0;
    return static_cast<int>(offset * length / span);
}

} // namespace report
