#pragma once

#include "report/report_inputs.h"

#include <wx/gdicmn.h>

class wxDC;

namespace report {

/// Draws page pageNumber (from 1) of report type (0 Summary, 1 OxiMetry, 2 Strip Chart,
/// 3 Full Study) on dc. page is the whole paper in logical units; every size on the page
/// derives from its width. colour false draws every pen black. The dc's pen, brush, font and
/// text colour are put back afterwards.
void DrawReportPage(int reportType, wxDC& dc, const wxRect& page, bool colour, int pageNumber,
                    const ReportInputs& inputs);

} // namespace report
