// The view: time scale and paging, painting, the mouse, and the dialogs that tune the view.
#include "frame/oxalune_frm.h"

#include "analysis/event_detector.h"
#include "analysis/param_setup_dlg.h"
#include "display/display_setup_dlg.h"
#include "frame/time_scale.h"
#include "i18n/lng_dialog.h"
#include "i18n/wx_text.h"
#include "recording/convert_dlg.h"
#include "ui/modal_dialog.h"

#include <wx/dc.h>

namespace {

// The Seconds style gets seconds labels; every other style gets minute labels.
chart::LabelFormatter Formatter(frame::LabelStyle style) {
    return style == frame::LabelStyle::Seconds ? &chart::SecondsLabel : &chart::MinutesLabel;
}

// The excluded segments as the chart draws them: from the window's first sample on.
std::map<int, int> SegmentsFromWindowStart(const SegmentMap& segments, int windowStart) {
    // Keys become offsets from the window's first sample; for example, a segment at 1200 with a
    // window start of 1000 is drawn from 200, and segments before the window get negative keys.
    std::map<int, int> shifted;
    for (const auto& [start, length] : segments)
        shifted[start - windowStart] = length;
    return shifted;
}

} // namespace

// Acts on the selected view: a length of 0 reloads at the current length, a device session is
// forced to 60, and with no session nothing happens. ChooseTimeScale picks the label style, window
// length and step from the request and the sample count. The window follows the newest data only
// in a device session.
void OxaluneFrm::SetTimeLength(int length) {
    DeviceSlot& slot = m_slots[m_selectedView];
    const int state = slot.sessionState;
    const int current = slot.timeLength;
    // A device window always shows the last minute.
    if (state == kDeviceSession)
        length = 60;
    if (state == kNoSession || length == current)
        return;
    const bool followEnd = state != kFileSession;
    const int requested = length == 0 ? current : length;
    const frame::TimeScale scale =
        frame::ChooseTimeScale(requested, static_cast<int>(slot.store->GetCount()));
    slot.display->LoadWindow(Formatter(scale.style), scale.length, scale.step, *slot.store,
                             followEnd, 0);
    slot.timeLength = requested;
    RepaintView(m_selectedView, true, true);
    // A reload at the current length, requested as 0, leaves the toolbar alone; a new length
    // changes which scale button is marked.
    if (length != 0)
        UpdateToolbar();
}

void OxaluneFrm::MoveTrend(int direction) {
    DeviceSlot& slot = m_slots[m_selectedView];
    if (slot.sessionState == kNoSession)
        return;
    // The third argument is true for a device session and false for a reviewed file.
    slot.display->Move(*slot.store, direction, slot.sessionState != kFileSession);
    RepaintView(m_selectedView, true, true);
}

void OxaluneFrm::OnTimeScale(wxCommandEvent& event) {
    switch (event.GetId()) {
    case ID_MINUTE:
        SetTimeLength(60);
        break;
    case ID_TENMINUTES:
        SetTimeLength(600);
        break;
    case ID_HOUR:
        SetTimeLength(3600);
        break;
    default:
        break;
    }
}

void OxaluneFrm::OnManualLength(wxCommandEvent&) {
    // The button works in a file session only; an event from elsewhere changes nothing.
    if (m_slots[m_selectedView].sessionState != kFileSession)
        return;
    CDisplaySetupDlg dialog(this, 1, WxText(10117), wxDefaultPosition, wxDefaultSize,
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxDIALOG_NO_PARENT);
    dialog.SetInterval(m_slots[m_selectedView].timeLength);
    const int length = ShowModalDialog(dialog);
    // A dialog result of 0 leaves the length unchanged.
    if (length != 0)
        SetTimeLength(length);
}

void OxaluneFrm::OnMove(wxCommandEvent& event) {
    // These are indexed by id minus ID_LEFTPAGE, so the ids must run consecutively as left page,
    // left step, right step, right page; the page buttons move by 2 and the step buttons by 1.
    static const int directions[] = {-2, -1, 1, 2};
    MoveTrend(directions[event.GetId() - ID_LEFTPAGE]);
}

void OxaluneFrm::OnOptions(wxCommandEvent&) {
    DeviceSlot& slot = m_slots[m_selectedView];
    if (slot.sessionState != kFileSession)
        return;
    // The order is GetDesatParameters' two values, the store's criteria level, then
    // GetPulseParameters' two values, matching the dialog's vector.
    std::vector<int> current(5);
    GetDesatParameters(current[0], current[1]);
    current[2] = slot.store->GetCriteriaLevel();
    GetPulseParameters(current[3], current[4]);

    CParamSetupDlg dialog(this, wxID_ANY, WxText(10081));
    dialog.SetValues(current);
    if (ShowModalDialog(dialog) != 1)
        return;
    std::vector<int> chosen;
    if (!dialog.GetValues(chosen) || chosen == current)
        return;
    // The new parameters are set before Analyse, and the chart's criteria level is set to the
    // store's so that its drawing matches the new analysis.
    SetDesatParameters(chosen[0], chosen[1]);
    SetPulseParameters(chosen[3], chosen[4]);
    slot.store->SetCriteriaLevel(chosen[2]);
    slot.store->Analyse();
    slot.display->GetChart()->SetCriteriaLevel(chosen[2]);
    RepaintView(m_selectedView, true, true);
}

// Redraws the chart first when asked, passing withData on, then invalidates only the view's panel
// rectangle; the painting itself happens later in OnPaint.
void OxaluneFrm::RepaintView(int view, bool redrawChart, bool withData) {
    if (view < 0 || view >= ViewCount)
        return;
    CDeviceDisplay& display = *m_slots[view].display;
    if (redrawChart)
        display.GetChart()->Redraw(true, withData);
    RefreshRect(display.GetPanelRect(), false);
}

// Paints the views in m_viewOrder, then the drag rectangle on top of them; an empty rectangle
// means no drag is shown.
void OxaluneFrm::PaintViews(wxDC& dc) {
    for (int view : m_viewOrder)
        m_slots[view].display->Paint(dc, false, true);
    if (m_dragRect.IsEmpty())
        return;
    // A range that would be removed shows crossed, one that would be added shows hatched.
    const wxColour colour = m_dragRemoves ? wxColour(200, 0, 0) : wxColour(0, 0, 160);
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SHORT_DASH));
    dc.SetBrush(wxBrush(colour, m_dragRemoves ? wxBRUSHSTYLE_CROSSDIAG_HATCH
                                              : wxBRUSHSTYLE_BDIAGONAL_HATCH));
    dc.DrawRectangle(m_dragRect);
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
}

// Subtracts the panel's origin to turn a frame-client point into chart coordinates before asking
// the chart for the sample index.
int OxaluneFrm::SampleIndexAt(const wxPoint& point) const {
    const CDeviceDisplay& display = *m_slots[m_selectedView].display;
    return display.GetChart()->GetTimeAt(point - display.GetPanelRect().GetPosition());
}

void OxaluneFrm::OnLeftDown(wxMouseEvent& event) {
    m_drag.Begin(SampleIndexAt(event.GetPosition()));
    m_dragAnchor = event.GetPosition();
    event.Skip();
}

// Finish resets the drag in every case. The range is applied as an excluded-segment edit only
// during a session, and the chart's marks are rebuilt only when the segments actually changed;
// otherwise a shown rectangle is wiped by a repaint that skips the chart redraw.
void OxaluneFrm::OnLeftUp(wxMouseEvent& event) {
    DeviceSlot& slot = m_slots[m_selectedView];
    const auto range = m_drag.Finish(SampleIndexAt(event.GetPosition()));
    const bool hadRectangle = !m_dragRect.IsEmpty();
    m_dragRect = wxRect();
    m_dragAnchor = wxPoint(-1, -1);
    if (range && slot.sessionState != kNoSession) {
        const SegmentMap before = slot.store->GetExcludedSegments();
        slot.store->EditExcludedSegment(range->start, range->length);
        if (slot.store->GetExcludedSegments() != before) {
            CTrendChart& chart = *slot.display->GetChart();
            chart.SetMarkedRanges(
                SegmentsFromWindowStart(slot.store->GetExcludedSegments(), chart.GetStart()));
            RepaintView(m_selectedView, true, true);
            return;
        }
    }
    if (hadRectangle)
        RepaintView(m_selectedView, false, true);
}

// While the left button drags, the rectangle appears only once the drag spans two samples. Its
// look comes from the same overlap test the edit on release uses; for example, a drag from 500
// back to 300 tests start 300 with length 200.
void OxaluneFrm::OnMotion(wxMouseEvent& event) {
    DeviceSlot& slot = m_slots[m_selectedView];
    const wxPoint point = event.GetPosition();
    if (event.LeftIsDown() && m_drag.Active() && slot.sessionState != kNoSession) {
        if (m_drag.MoveTo(SampleIndexAt(point))) {
            m_dragRect = wxRect(m_dragAnchor, point);
            const int low = std::min(m_drag.Start(), m_drag.End());
            const int high = std::max(m_drag.Start(), m_drag.End());
            m_dragRemoves =
                frame::RangeOverlapsSegments(slot.store->GetExcludedSegments(), low, high - low);
        } else {
            m_dragRect = wxRect();
        }
        RepaintView(m_selectedView, false, true);
    } else if (!m_dragRect.IsEmpty()) {
        // A rectangle left over from a drag that ended outside this path, or lost its session, is
        // cleared here.
        m_dragRect = wxRect();
        RepaintView(m_selectedView, false, true);
    }

    // m_rightPoint is (-1, -1) whenever no right-button drag is being tracked.
    if (event.RightIsDown() && m_rightPoint != wxPoint(-1, -1)) {
        const CDeviceDisplay& display = *slot.display;
        const wxPoint origin = display.GetPanelRect().GetPosition();
        const CTrendChart& chart = *display.GetChart();
        // Dragging stays with the element it started on (a limit line or the cursor).
        if (chart.GetSide(point - origin) == chart.GetSide(m_rightPoint - origin))
            TrackRightButton(point);
        else
            m_rightPoint = wxPoint(-1, -1);
    }
    event.Skip();
}

// Stores the point so that OnMotion can compare sides later; a nonzero result from TrackMouse
// triggers a chart redraw with withData false.
void OxaluneFrm::TrackRightButton(const wxPoint& point) {
    m_rightPoint = point;
    if (m_slots[m_selectedView].display->TrackMouse(point) != 0)
        RepaintView(m_selectedView, true, false);
}

void OxaluneFrm::OnRightDown(wxMouseEvent& event) {
    TrackRightButton(event.GetPosition());
    event.Skip();
}

void OxaluneFrm::OnRightUp(wxMouseEvent& event) {
    m_rightPoint = wxPoint(-1, -1);
    event.Skip();
}

// Returns true only when the dialog returns 1; the caller then reloads every text.
bool OxaluneFrm::RunLanguageDialog() {
    return ChooseLanguage(this) == 1;
}

void OxaluneFrm::RunDataConverter() {
    ShowConvertDialog(this);
}
