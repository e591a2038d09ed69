#pragma once

#include <functional>
#include <wx/print.h>

namespace report {
/// Draws page pageNumber (from 1) of the current report on dc; page is the whole paper in
/// logical units; colour is false for a black-and-white printer.
using PageDrawer = std::function<void(wxDC& dc, const wxRect& page, bool colour, int pageNumber)>;
} // namespace report

/// One print job or preview of the current report.
class MyPrintout : public wxPrintout {
public:
    MyPrintout(const wxString& title, report::PageDrawer drawer);

    /// Stores the number of pages; a value below 1 is stored as 1.
    void SetPageCount(int pages);
    int GetPageCount() const { return m_pageCount; }

    bool OnBeginDocument(int startPage, int endPage) override;
    /// True for pages 1 .. page count.
    bool HasPage(int page) override;
    /// Maps one logical unit to one printer pixel and draws the page; false without a dc.
    bool OnPrintPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;

private:
    report::PageDrawer m_drawer;
    int m_pageCount = 1;
};
