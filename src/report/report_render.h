#pragma once

#include "report/report_inputs.h"

#include <string>
#include <vector>

// Report pages rendered without a display or printer: PDF and PNG through cairo surfaces.

namespace report {

/// A4 paper, millimetres.
constexpr double kPaperWidthMm = 210.0;
constexpr double kPaperHeightMm = 297.0;
/// Resolution of the logical page of a PDF and a PNG: pens and fonts keep the proportions they
/// have on a 600 dpi printer.
constexpr int kPdfLogicalDpi = 600;

/// Pages of an A4 page at dpi pixels per inch: width and height in pixels.
int PaperPixels(double millimetres, int dpi);

/// Writes pages (numbers from 1) of report type to a PDF file at path, one A4 page each.
/// On failure returns false with a reason in error.
bool RenderReportPdf(const std::string& path, int type, const std::vector<int>& pages, bool colour,
                     const ReportInputs& inputs, std::string& error);

/// Writes page pageNumber of report type as a PNG of A4 at dpi pixels per inch on white: the
/// PDF's page, scaled.
bool RenderReportPng(const std::string& path, int type, int pageNumber, bool colour, int dpi,
                     const ReportInputs& inputs, std::string& error);

} // namespace report
