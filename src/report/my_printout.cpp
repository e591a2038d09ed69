/*
 * Adapts a report's page drawer to wxWidgets printing. The page count set beforehand bounds both
 * HasPage and GetPageInfo. OnPrintPage scales the device context so that the drawer always works
 * in printer pixels, on paper and in a preview.
 */
#include "report/my_printout.h"

#include "report/page_count.h"
#include "ui/print_data.h"

#include <wx/cmndata.h>

MyPrintout::MyPrintout(const wxString& title, report::PageDrawer drawer)
    : wxPrintout(title), m_drawer(std::move(drawer)) {}

void MyPrintout::SetPageCount(int pages) {
    m_pageCount = report::PrintoutPageCount(pages);
}

bool MyPrintout::OnBeginDocument(int startPage, int endPage) {
    return wxPrintout::OnBeginDocument(startPage, endPage);
}

bool MyPrintout::HasPage(int page) {
    return page >= 1 && page <= m_pageCount;
}

bool MyPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    if (!dc)
        return false;
    int pageWidth = 0, pageHeight = 0;
    GetPageSizePixels(&pageWidth, &pageHeight);
    int dcWidth = 0, dcHeight = 0;
    dc->GetSize(&dcWidth, &dcHeight);
    // Skipped when any size is 0, so a missing size leaves the scale as wxWidgets set it instead
    // of dividing by zero.
    if (pageWidth > 0 && pageHeight > 0 && dcWidth > 0 && dcHeight > 0) {
        // One logical unit is one printer pixel; a preview scales the same page down.
        dc->SetUserScale(static_cast<double>(dcWidth) / pageWidth,
                         static_cast<double>(dcHeight) / pageHeight);
    }
    dc->SetDeviceOrigin(0, 0);
    const wxRect pageRect(0, 0, pageWidth, pageHeight);
    // Without shared print data, the page is drawn in colour.
    const bool colour = SharedPrintData ? SharedPrintData->GetColour() : true;
    if (m_drawer)
        m_drawer(*dc, pageRect, colour, page);
    return true;
}

void MyPrintout::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) {
    *minPage = 1;
    *maxPage = m_pageCount;
    *selPageFrom = 1;
    *selPageTo = m_pageCount;
}
