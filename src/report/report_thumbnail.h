#pragma once

#include <wx/bitmap.h>

namespace report {

/// Width and height of a report thumbnail, pixels.
constexpr int kThumbnailWidth = 170;
constexpr int kThumbnailHeight = 240;

/// A 170 x 240 picture of a page of report type (0..3), drawn by the report page code from a
/// built-in sample recording; made once per type and kept for the run.
wxBitmap ReportThumbnail(int type);

} // namespace report
