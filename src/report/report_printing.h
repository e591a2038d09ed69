#pragma once

#include "report/my_printout.h"

#include <functional>

class wxPrintPreview;
class wxWindow;

// Printing and previewing the current report: the system print dialog, the preview frame and
// the messages of both.

namespace report {

/// How a print job ended.
enum class PrintOutcome {
    Printed,      ///< the pages went to the printer
    Cancelled,    ///< the user cancelled the print dialog or the job
    PrinterError, ///< the toolkit reported a printer error
};

/// Prints printout through the system print dialog, which starts from SharedPrintData; the
/// dialog's choice is taken into SharedPrintData unless it was cancelled. Tests that only
/// need the outcome replace it with SetPrintJobHook.
PrintOutcome RunPrintJob(wxWindow* parent, MyPrintout& printout);
using PrintJobHook = std::function<PrintOutcome(wxWindow* parent, MyPrintout& printout)>;
void SetPrintJobHook(PrintJobHook hook);

/// Prints pages of a report drawn by drawer, through the print dialog; tells the user when it
/// was cancelled or failed ("Printing" boxes). True when printed.
bool PrintReport(wxWindow* parent, int pages, const PageDrawer& drawer);

/// Opens the "SpO2 Report Print Preview" frame (600 x 650, centred, window name "frame") over
/// two printouts of pages pages; the frame owns them. When no preview is possible, tells the
/// user and returns null. The preview itself is handed out through preview when given.
wxWindow* PreviewReport(wxWindow* parent, int pages, const PageDrawer& drawer,
                        wxPrintPreview** preview = nullptr);

} // namespace report
