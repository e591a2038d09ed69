#include "report/report_printing.h"

#include "i18n/wx_text.h"
#include "ui/message_box.h"
#include "ui/print_data.h"

#include <wx/cmndata.h>
#include <wx/log.h>
#include <wx/print.h>

namespace report {

namespace {
PrintJobHook& Hook() {
    static PrintJobHook hook;
    return hook;
}

wxPrintData& PrintData() {
    CreateSharedPrintData();
    return *SharedPrintData;
}
} // namespace

void SetPrintJobHook(PrintJobHook hook) {
    Hook() = std::move(hook);
}

PrintOutcome RunPrintJob(wxWindow* parent, MyPrintout& printout) {
    if (Hook())
        return Hook()(parent, printout);
    wxPrintDialogData dialogData(PrintData());
    wxPrinter printer(&dialogData);
    // The system print dialog and the job in one step: GTK's dialog hands its printer to the
    // job it starts itself, and a dialog shown on its own gives no device context to print on.
    // What went wrong is told in the program's own words below, so the toolkit's log stays
    // quiet.
    bool printed = false;
    {
        wxLogNull quiet;
        printed = printer.Print(parent, &printout, true);
    }
    const bool error = !printed && wxPrinter::GetLastError() == wxPRINTER_ERROR;
    // The dialog's choice (printer, options) stays for the rest of the run; a cancelled dialog
    // changed nothing.
    if (printed || error)
        PrintData() = printer.GetPrintDialogData().GetPrintData();
    if (printed)
        return PrintOutcome::Printed;
    return error ? PrintOutcome::PrinterError : PrintOutcome::Cancelled;
}

bool PrintReport(wxWindow* parent, int pages, const PageDrawer& drawer) {
    MyPrintout printout(WxText(10028), drawer);
    printout.SetPageCount(pages);
    const PrintOutcome outcome = RunPrintJob(parent, printout);
    if (outcome == PrintOutcome::Printed)
        return true;
    ShowMessage(WxText(outcome == PrintOutcome::PrinterError ? 10029 : 10031), WxText(10030), wxOK);
    return false;
}

wxWindow* PreviewReport(wxWindow* parent, int pages, const PageDrawer& drawer,
                        wxPrintPreview** previewOut) {
    wxPrintDialogData dialogData(PrintData());
    auto* forPreview = new MyPrintout(WxText(10028), drawer);
    auto* forPrinting = new MyPrintout(WxText(10028), drawer);
    // The counts are set before the preview asks its printouts for their pages.
    forPreview->SetPageCount(pages);
    forPrinting->SetPageCount(pages);
    auto* preview = new wxPrintPreview(forPreview, forPrinting, &dialogData);
    if (previewOut)
        *previewOut = nullptr;
    if (!preview->IsOk()) {
        delete preview;
        ShowMessage(WxText(10032), WxText(10030), wxOK);
        return nullptr;
    }
    auto* frame = new wxPreviewFrame(preview, parent, WxText(10034), wxPoint(100, 100),
                                     wxSize(600, 650), wxDEFAULT_FRAME_STYLE, "frame");
    frame->Centre(wxBOTH);
    frame->Initialize();
    frame->Show(true);
    if (previewOut)
        *previewOut = preview;
    return frame;
}

} // namespace report
