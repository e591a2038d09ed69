#include "report/report_render.h"

#include "platform/safe_write.h"
#include "report/report_page.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <memory>
#include <system_error>
#include <wx/dcgraph.h>
#include <wx/graphics.h>

namespace report {

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

/// Draws one page on cr: the logical page is pageWidth x pageHeight, scaled by scale to the
/// surface. A wxGCDC on a cairo surface knows no size of its own, so the scale comes from the
/// paper, not from the DC.
void DrawOnCairo(cairo_t* cr, double scale, int pageWidth, int pageHeight, int type, int page,
                 bool colour, const ReportInputs& inputs) {
    wxGraphicsContext* gc =
        wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
    wxGCDC dc(gc);
    dc.SetUserScale(scale, scale);
    DrawReportPage(type, dc, wxRect(0, 0, pageWidth, pageHeight), colour, page, inputs);
}

std::string CairoError(cairo_status_t status) {
    return cairo_status_to_string(status);
}

// Cairo writes its output here, in memory; the file is then written whole or not at all.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

bool WriteOut(const std::string& path, const std::string& bytes, std::string& error) {
    const platform::WriteResult written =
        platform::WriteFileSafely(path, bytes, platform::ReplaceMode::Replace);
    if (!written)
        error = std::error_code(written.errorNumber, std::generic_category()).message();
    return written.ok;
}

} // namespace

int PaperPixels(double millimetres, int dpi) {
    return static_cast<int>(std::lround(millimetres / 25.4 * dpi));
}

bool RenderReportPdf(const std::string& path, int type, const std::vector<int>& pages, bool colour,
                     const ReportInputs& inputs, std::string& error) {
    const double widthPt = kPaperWidthMm / 25.4 * 72.0;
    const double heightPt = kPaperHeightMm / 25.4 * 72.0;
    std::string bytes;
    Surface surface(cairo_pdf_surface_create_for_stream(&AppendBytes, &bytes, widthPt, heightPt),
                    cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = CairoError(cairo_surface_status(surface.get()));
        return false;
    }
    const int pageWidth = PaperPixels(kPaperWidthMm, kPdfLogicalDpi);
    const int pageHeight = PaperPixels(kPaperHeightMm, kPdfLogicalDpi);
    const double scale = 72.0 / kPdfLogicalDpi;
    {
        Context cr(cairo_create(surface.get()), cairo_destroy);
        for (int page : pages) {
            cairo_save(cr.get());
            DrawOnCairo(cr.get(), scale, pageWidth, pageHeight, type, page, colour, inputs);
            cairo_restore(cr.get());
            cairo_show_page(cr.get());
        }
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
            error = CairoError(cairo_status(cr.get()));
            return false;
        }
    }
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = CairoError(cairo_surface_status(surface.get()));
        return false;
    }
    return WriteOut(path, bytes, error);
}

bool RenderReportPng(const std::string& path, int type, int pageNumber, bool colour, int dpi,
                     const ReportInputs& inputs, std::string& error) {
    const int width = PaperPixels(kPaperWidthMm, dpi);
    const int height = PaperPixels(kPaperHeightMm, dpi);
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                    cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = CairoError(cairo_surface_status(surface.get()));
        return false;
    }
    {
        Context cr(cairo_create(surface.get()), cairo_destroy);
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        // Text measured as on the PDF's surface: not rounded to the picture's whole pixels,
        // which would add up line by line at a small scale.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(cr.get(), options);
        cairo_font_options_destroy(options);
        // The page the PDF holds, scaled to the picture: laid out at the picture's own size,
        // font sizes would be rounded to other whole points and the page would run longer.
        const double scale = static_cast<double>(dpi) / kPdfLogicalDpi;
        DrawOnCairo(cr.get(), scale, PaperPixels(kPaperWidthMm, kPdfLogicalDpi),
                    PaperPixels(kPaperHeightMm, kPdfLogicalDpi), type, pageNumber, colour, inputs);
    }
    std::string bytes;
    const cairo_status_t status =
        cairo_surface_write_to_png_stream(surface.get(), &AppendBytes, &bytes);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = CairoError(status);
        return false;
    }
    return WriteOut(path, bytes, error);
}

} // namespace report
