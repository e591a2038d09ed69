#include "report/report_thumbnail.h"

#include <wx/dcmemory.h>

namespace report {

wxBitmap ReportThumbnail(int type) {
    wxBitmap bitmap(kThumbnailWidth, kThumbnailHeight, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.DrawText(wxString::Format("%d", type), 10, 10);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace report
