// The print button: report settings, preview and printing.
#include "display/trend_chart.h"
#include "frame/oxalune_frm.h"
#include "i18n/wx_text.h"
#include "report/page_count.h"
#include "report/print_option_dlg.h"
#include "report/report_figures.h"
#include "report/report_page.h"
#include "report/report_printing.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

#include <wx/dcscreen.h>

namespace {

/// The screen's horizontal resolution, pixels per inch: report fonts scale with it.
int ScreenDpi() {
    // A non-positive value from the screen context falls back to 96.
    const int dpi = wxScreenDC().GetPPI().x;
    return dpi > 0 ? dpi : 96;
}

} // namespace

void OxaluneFrm::OnPrint(wxCommandEvent&) {
    RunPrintSettings();
}

// The dialog's result carries both the report type and the action, which ResultReportType and
// ResultAction take apart; a result of 0 ends here without printing.
void OxaluneFrm::RunPrintSettings() {
    // The dialog lives in its own block so that it is destroyed before any preview or printout
    // opens.
    int result = 0;
    {
        PrintOptionDlg dialog(this, m_reportRanges);
        result = ShowModalDialog(dialog);
    }
    if (result == 0)
        return;
    if (m_selectedView < 0 || m_selectedView >= ViewCount) {
        ShowMessage(WxText(10106), "Message", wxOK | wxCENTRE);
        return;
    }
    m_reportType = report::ResultReportType(result);
    const DeviceSlot& slot = m_slots[m_selectedView];
    const CTrendChart* chart = slot.display ? slot.display->GetChart() : nullptr;
    // With no chart or no store the span or count is 0, and ReportPageCount works from those
    // zeros.
    const std::int64_t span = chart ? chart->GetLength() : 0;
    const std::int64_t count = slot.store ? slot.store->GetCount() : 0;
    m_reportPages = report::ReportPageCount(m_reportType, count, span);

    // Pages are drawn through this callback when printing, so each page reads the view's state as
    // it is then, not as it was here.
    const report::PageDrawer drawer = [this](wxDC& dc, const wxRect& page, bool colour,
                                             int pageNumber) {
        DrawCurrentReportPage(dc, page, colour, pageNumber);
    };
    // Action 1 prints and 2 previews; any other action only keeps the report type and page count
    // stored above.
    switch (report::ResultAction(result)) {
    case 1:
        report::PrintReport(this, m_reportPages, drawer);
        break;
    case 2:
        report::PreviewReport(this, m_reportPages, drawer);
        break;
    default:
        break;
    }
}

// Gathers the selected view's header, store, analysis parameters, report ranges and the chart's
// shown window into ReportInputs; without a chart, the shown range keeps ReportInputs' own values.
void OxaluneFrm::DrawCurrentReportPage(wxDC& dc, const wxRect& page, bool colour, int pageNumber) {
    if (m_selectedView < 0 || m_selectedView >= ViewCount)
        return;
    const DeviceSlot& slot = m_slots[m_selectedView];
    report::ReportInputs inputs;
    inputs.header = &slot.header;
    inputs.store = slot.store.get();
    inputs.parameters = report::CurrentAnalysisParameters();
    inputs.ranges = m_reportRanges;
    if (const CTrendChart* chart = slot.display ? slot.display->GetChart() : nullptr) {
        inputs.shownFirst = chart->GetStart();
        inputs.shownSpan = chart->GetLength();
    }
    inputs.pageCount = report::PrintoutPageCount(m_reportPages);
    inputs.dpi = ScreenDpi();
    report::DrawReportPage(m_reportType, dc, page, colour, pageNumber, inputs);
}
