/*
 * Builds the main window and its per-view slots, each holding a display, a sample store, three
 * timers and a status text, together with the two button bars along the bottom. The bindings route
 * buttons, menu commands, the mouse, painting and resizing to the handlers in the other frame
 * files. UpdateToolbar derives the enabled buttons, the marked scale image and the status text
 * from the selected view's session state, so state changes call it. LayoutViews gives the bars the
 * bottom strip and the views the rest, and painting goes through PaintViews. The destructor
 * releases each slot's link before stopping its timers.
 */
#include "frame/oxalune_frm.h"

#include "frame/time_scale.h"
#include "i18n/wx_text.h"
#include "resources/icons.h"

#include <algorithm>
#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textwrapper.h>

namespace {

// A bitmap button of the bars. The desktop theme pads buttons so much that a 40-pixel button
// would cut its 32-pixel image; the bars' buttons keep a thin face around the image instead.
class BarButton : public wxBitmapButton {
public:
    // This CSS applies only under GTK 3; other ports keep their default button padding.
    BarButton(wxWindow* parent, int id, const wxBitmapBundle& image, const wxPoint& pos,
              const wxSize& size, const wxString& name)
        : wxBitmapButton(parent, id, image, pos, size, wxBU_AUTODRAW, wxDefaultValidator, name) {
#ifdef __WXGTK3__
        GTKApplyCssStyle("* { padding: 3px; min-width: 0px; min-height: 0px; }");
#endif
    }
};

/// text wrapped to the lines that control shows whole: words go to the next line; what runs
/// past the last line that fits, or a word wider than the control, ends in an ellipsis.
wxString StatusLines(wxStaticText* control, const wxString& text) {
    // wxTextWrapper hands each wrapped line to OnOutputLine; collecting the lines lets the count
    // be cut to what fits.
    struct Lines : wxTextWrapper {
        wxArrayString lines;
        void OnOutputLine(const wxString& line) override { lines.Add(line); }
        void OnNewLine() override {}
    } wrapped;
    const wxSize box = control->GetSize();
    wrapped.Wrap(control, text, box.x);
    wxClientDC dc(control);
    dc.SetFont(control->GetFont());
    // Kept at least 1 so that the division below cannot be by zero; fit is at least 1 as well, so
    // a control shorter than one line still shows one line.
    const int lineHeight = std::max(dc.GetCharHeight(), 1);
    const size_t fit = std::max<size_t>(static_cast<size_t>(box.y / lineHeight), 1);
    if (wrapped.lines.size() > fit) {
        wxString last = wrapped.lines[fit - 1];
        for (size_t i = fit; i < wrapped.lines.size(); ++i)
            last += " " + wrapped.lines[i];
        wrapped.lines.resize(fit);
        wrapped.lines[fit - 1] = last;
    }
    wxString shown;
    for (size_t i = 0; i < wrapped.lines.size(); ++i) {
        if (i > 0)
            shown += "\n";
        // Every line, including a single word wider than the box, is ellipsized at its end to the
        // control's width.
        shown += wxControl::Ellipsize(wrapped.lines[i], dc, wxELLIPSIZE_END, box.x);
    }
    return shown;
}

} // namespace

// The chart starts with the store's criteria level so that the two agree. Timers get ids view + 1
// to view + 3, which OnDeviceTimer matches as 1, 2 and 3 for view 0.
OxaluneFrm::OxaluneFrm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame") {
    for (int view = 0; view < ViewCount; ++view) {
        m_viewOrder[view] = view;
        DeviceSlot& slot = m_slots[view];
        slot.display = std::make_unique<CDeviceDisplay>(wxRect(0, 0, 100, 100),
                                                        wxString::Format(" < %d > ", view + 1),
                                                        wxColour(0, 200, 0), *wxBLUE);
        slot.store = std::make_unique<CSampleStore>();
        slot.display->GetChart()->SetCriteriaLevel(slot.store->GetCriteriaLevel());
        slot.statusText = wxString::Format("<%d> : ", view + 1);
        for (int i = 0; i < 3; ++i)
            slot.timers[i].SetOwner(this, view + 1 + i);
    }
    SetBackgroundColour(wxColour(160, 160, 160));
    // With wxBG_STYLE_PAINT and the empty erase handler, the window's area is drawn only by the
    // paint handler and the bars.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    CreateGUIControls();
    SetIcon(GetIconResource("I0").GetIcon(wxSize(32, 32)));
    // BindDeviceEvents needs each slot's store created above, and LayoutViews needs the bars from
    // CreateGUIControls, so these calls keep this order.
    BindEvents();
    BindDeviceEvents();
    LayoutViews(GetClientRect());
}

OxaluneFrm::~OxaluneFrm() {
    for (auto& slot : m_slots) {
        // A connected port's thread calls into the frame: it ends before the frame does.
        slot.link.reset();
        // Stopped timers deliver no more events to the frame being destroyed.
        for (auto& timer : slot.timers)
            timer.Stop();
        slot.store.reset();
        slot.display.reset();
    }
}

// The bar becomes the button's parent window, which owns it.
wxBitmapButton* OxaluneFrm::AddButton(wxWindow* bar, int id, const wxString& name,
                                      const char* image, const wxPoint& pos, const wxSize& size) {
    return new BarButton(bar, id, GetIconResource(image), pos, size, name);
}

// A null hover or disabled name leaves that image as it was.
void OxaluneFrm::SetButtonImages(wxBitmapButton* button, const char* normal, const char* hover,
                                 const char* disabled) {
    button->SetBitmapLabel(GetIconResource(normal));
    if (hover)
        button->SetBitmapCurrent(GetIconResource(hover));
    if (disabled)
        button->SetBitmapDisabled(GetIconResource(disabled));
}

// Positions are fixed pixel offsets within each bar; LayoutViews later only moves and resizes the
// bars themselves.
void OxaluneFrm::CreateGUIControls() {
    m_mainBar =
        new wxPanel(this, ID_MAINBAR, wxPoint(200, 0), wxSize(400, 40), wxTAB_TRAVERSAL, "panel");
    m_newSession =
        AddButton(m_mainBar, ID_NEWSESSION, "WxBitmapButton5", "IActionDis", wxPoint(0, 0));
    m_minute = AddButton(m_mainBar, ID_MINUTE, "WxBitmapButton6", "I1", wxPoint(200, 0));
    // The 10-minute button has a plain image of its own, so that it shows unmarked like the
    // other time-scale buttons when another length is shown.
    m_tenMinutes = AddButton(m_mainBar, ID_TENMINUTES, "WxBitmapButton7", "I10", wxPoint(240, 0));
    m_manual = AddButton(m_mainBar, ID_MANUAL, "WxBitmapButton8", "IManual", wxPoint(320, 0));
    m_hour = AddButton(m_mainBar, ID_HOUR, "WxBitmapButton9", "I60", wxPoint(280, 0));
    m_leftPage =
        AddButton(m_mainBar, ID_LEFTPAGE, "WxBitmapButton10", "ILeftPage", wxPoint(370, 0));
    m_leftStep =
        AddButton(m_mainBar, ID_LEFTSTEP, "WxBitmapButton11", "ILeftStep", wxPoint(410, 0));
    m_rightStep =
        AddButton(m_mainBar, ID_RIGHTSTEP, "WxBitmapButton12", "IRightStep", wxPoint(450, 0));
    m_rightPage =
        AddButton(m_mainBar, ID_RIGHTPAGE, "WxBitmapButton13", "IRightPage", wxPoint(490, 0));
    m_print = AddButton(m_mainBar, ID_PRINT, "WxBitmapButton14", "IPrint", wxPoint(540, 0));
    m_status = new wxStaticText(m_mainBar, ID_STATUS, wxEmptyString, wxPoint(40, 0),
                                wxSize(100, 40), wxST_NO_AUTORESIZE, "WxStaticText1");
    m_status->SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    m_moreInfo = AddButton(m_mainBar, ID_MOREINFO, "WxBitmapButton15", "IInfo", wxPoint(140, 0));

    m_leftBar =
        new wxPanel(this, ID_LEFTBAR, wxPoint(0, 0), wxSize(200, 40), wxTAB_TRAVERSAL, "panel");
    // Four view buttons are created but kept hidden and disabled, and only the first gets the
    // selected image.
    for (int i = 0; i < 4; ++i) {
        m_selectButtons[i] =
            AddButton(m_leftBar, ID_SELECT1 + i, wxString::Format("WxBitmapButton%d", i + 1),
                      i == 0 ? "INotConnectedSel" : "INotConnected", wxPoint(24 + 45 * i, 0));
        m_selectButtons[i]->Hide();
        m_selectButtons[i]->Disable();
    }
    // The option button sits at x = 24, the same place as the first hidden view button.
    m_option = AddButton(m_leftBar, ID_OPTION, "WxBitmapBtnOption", "IOption", wxPoint(24, 0));

    SetSize(8, 8, 600, 400);
    Centre();

    // The menu button is 21 pixels wide at the left edge of the bar, narrower than the other
    // buttons.
    m_menu =
        AddButton(m_leftBar, ID_MENU, "WxBitmapButtonMenu", "BMENU", wxPoint(2, 0), wxSize(21, 40));

    SetButtonImages(m_newSession, "IActionDis", "IAction", nullptr);
    SetButtonImages(m_moreInfo, "IInfo", nullptr, "IInfoDisabled");
    SetButtonImages(m_minute, "I1", "I1Sel", "I1Disabled");
    SetButtonImages(m_tenMinutes, "I10", "I10Sel", "I10Disabled");
    SetButtonImages(m_hour, "I60", "I60Sel", "I60Disabled");
    SetButtonImages(m_manual, "IManual", "IManualSel", "IManualDisabled");
    SetButtonImages(m_leftPage, "ILeftPage", nullptr, "ILeftPageDisabled");
    SetButtonImages(m_leftStep, "ILeftStep", nullptr, "ILeftStepDisabled");
    SetButtonImages(m_rightStep, "IRightStep", nullptr, "IRightStepDisabled");
    SetButtonImages(m_rightPage, "IRightPage", nullptr, "IRightPageDisabled");
    SetButtonImages(m_print, "IPrint", nullptr, "IPrintDisabled");
    SetButtonImages(m_option, "IOption", nullptr, nullptr);
    SetButtonImages(m_menu, "BMENU", "BMENU_HOVER", nullptr);
    SetToolTips();
    m_menu->SetToolTip(WxText(10171));

    // Sets the enabled buttons, images and status text for the selected view's starting state.
    UpdateToolbar();
}

// Texts are looked up again on every call, so RefreshTexts can call this after a language change.
void OxaluneFrm::SetToolTips() {
    for (int i = 0; i < 4; ++i)
        m_selectButtons[i]->SetToolTip(WxText(10151 + i));
    m_newSession->SetToolTip(WxText(10100));
    m_moreInfo->SetToolTip(WxText(10150));
    m_minute->SetToolTip(WxText(10141));
    m_tenMinutes->SetToolTip(WxText(10142));
    m_hour->SetToolTip(WxText(10144));
    m_manual->SetToolTip(WxText(10143));
    m_leftPage->SetToolTip(WxText(10145));
    m_leftStep->SetToolTip(WxText(10146));
    m_rightStep->SetToolTip(WxText(10147));
    m_rightPage->SetToolTip(WxText(10148));
    m_print->SetToolTip(WxText(10162));
    m_option->SetToolTip(WxText(10155));
}

void OxaluneFrm::BindEvents() {
    Bind(wxEVT_PAINT, &OxaluneFrm::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &OxaluneFrm::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &OxaluneFrm::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &OxaluneFrm::OnClose, this);
    Bind(wxEVT_MENU, &OxaluneFrm::OnMenu, this);
    Bind(wxEVT_BUTTON, &OxaluneFrm::OnMenuButton, this, ID_MENU);
    // One handler serves the range ID_SELECT1 to ID_SELECT1 + 3, so the four view buttons share
    // it.
    Bind(wxEVT_BUTTON, &OxaluneFrm::OnSelectView, this, ID_SELECT1, ID_SELECT1 + 3);
    Bind(wxEVT_BUTTON, &OxaluneFrm::OnNewSession, this, ID_NEWSESSION);
    Bind(wxEVT_BUTTON, &OxaluneFrm::OnTimeScale, this, ID_MINUTE);
    Bind(wxEVT_BUTTON, &OxaluneFrm::OnTimeScale, this, ID_TENMINUTES);
    Bind(wxEVT_BUTTON, &OxaluneFrm::OnTimeScale, this, ID_HOUR);
    Bind(wxEVT_BUTTON, &OxaluneFrm::OnManualLength, this, ID_MANUAL);
    // The range covers the four move buttons, which OnMove indexes from ID_LEFTPAGE.
    Bind(wxEVT_BUTTON, &OxaluneFrm::OnMove, this, ID_LEFTPAGE, ID_RIGHTPAGE);
    Bind(wxEVT_BUTTON, &OxaluneFrm::OnPrint, this, ID_PRINT);
    Bind(wxEVT_BUTTON, &OxaluneFrm::OnMoreInfo, this, ID_MOREINFO);
    Bind(wxEVT_BUTTON, &OxaluneFrm::OnOptions, this, ID_OPTION);
    Bind(wxEVT_LEFT_DOWN, &OxaluneFrm::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &OxaluneFrm::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &OxaluneFrm::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, &OxaluneFrm::OnRightUp, this);
    Bind(wxEVT_MOTION, &OxaluneFrm::OnMotion, this);
    // Double clicks are consumed here and go no further.
    Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent&) {});
}

// The width is rounded down to even, and the bar height grows by one for an odd client height: a
// 601×401 client gives a 400-pixel-wide main bar, bars 41 pixels high and 360 rows for the view.
void OxaluneFrm::LayoutViews(const wxRect& client) {
    wxRect r = client;
    const int width = r.width & ~1;
    const int barHeight = 40 + (r.height & 1);
    const int barTop = r.GetBottom() - barHeight + 1;
    m_leftBar->SetSize(r.x, barTop, 200, barHeight);
    // A window narrower than the left bar leaves the main bar empty rather than negative.
    m_mainBar->SetSize(r.x + 200, barTop, std::max(width - 200, 0), barHeight);
    // A window smaller than the bars leaves the view empty.
    r.height = std::max(r.height - barHeight, 0);
    r.width = std::max(r.width, 0);
    // Every view gets the whole area above the bars and is made visible.
    for (int view : m_viewOrder) {
        m_slots[view].display->SetRect(r);
        m_slots[view].display->SetVisible(true);
    }
    Refresh(false);
}

// Rebuilds everything the bar shows from the selected view's state: the status text, the session
// button's image, which buttons work, and which scale button is marked.
void OxaluneFrm::UpdateToolbar() {
    DeviceSlot& slot = m_slots[m_selectedView];
    const int state = slot.sessionState;
    if (state == kNoSession)
        slot.statusText = WxText(10098);
    else if (state == kDeviceSession)
        slot.statusText = wxString::Format(" COM%d.\r\n ", slot.comNumber) + ToWx(slot.header.name);
    else
        slot.statusText = WxText(10099) + " \r\n " + ToWx(slot.header.name);
    // The control shows line breaks as "\n" only.
    wxString shown = slot.statusText;
    shown.Replace("\r\n", "\n");
    m_status->SetLabel(StatusLines(m_status, shown));
    // What does not fit (a long name) stays readable in the tip.
    m_status->SetToolTip(shown.Strip(wxString::both));

    m_newSession->SetBitmapLabel(GetIconResource(state == kNoSession ? "IActionDis" : "IAction"));

    // Outside a file session the move buttons are also hidden, while the other buttons are only
    // disabled.
    wxBitmapButton* moves[] = {m_leftPage, m_leftStep, m_rightStep, m_rightPage};
    wxBitmapButton* others[] = {m_minute, m_tenMinutes, m_hour,  m_manual,
                                m_print,  m_moreInfo,   m_option};
    const bool review = state == kFileSession;
    for (auto* button : others)
        button->Enable(review);
    for (auto* button : moves) {
        button->Enable(review);
        button->Show(review);
    }
    if (!review)
        return;
    // The scale images are re-marked only in a file session; MarkedScaleButton chooses the button
    // from the view's time length.
    const frame::ScaleButton marked = frame::MarkedScaleButton(slot.timeLength);
    m_minute->SetBitmapLabel(
        GetIconResource(marked == frame::ScaleButton::OneMinute ? "I1Sel" : "I1"));
    m_tenMinutes->SetBitmapLabel(
        GetIconResource(marked == frame::ScaleButton::TenMinutes ? "I10Sel" : "I10"));
    m_hour->SetBitmapLabel(
        GetIconResource(marked == frame::ScaleButton::OneHour ? "I60Sel" : "I60"));
    m_manual->SetBitmapLabel(
        GetIconResource(marked == frame::ScaleButton::Manual ? "IManualSel" : "IManual"));
}

// Sets the view button's selected or unselected image; for the selected view only, it also turns
// the session button into a start or end button with a matching tip.
void OxaluneFrm::UpdateSessionButton(int view) {
    if (view < 0 || view >= ViewCount)
        return;
    // Indexed by view, so these four names cover views 0 to 3.
    const char* selected[] = {"IDEVICE01_SEL", "IDEVICE02_SEL", "IDEVICE03_SEL", "IDEVICE04_SEL"};
    const char* unselected[] = {"IDEVICE01_NOSEL", "IDEVICE02_NOSEL", "IDEVICE03_NOSEL",
                                "IDEVICE04_NOSEL"};
    m_selectButtons[view]->SetBitmapLabel(
        GetIconResource(view == m_selectedView ? selected[view] : unselected[view]));
    if (view != m_selectedView)
        return;
    if (m_slots[view].sessionState == kNoSession) {
        SetButtonImages(m_newSession, "IActionDis", "IAction", nullptr);
        m_newSession->SetToolTip(WxText(10100));
    } else {
        SetButtonImages(m_newSession, "IAction", "IDISCONNECT", nullptr);
        m_newSession->SetToolTip(WxText(10101));
    }
}

// Called after a language change: tips, display texts and the status text are rebuilt, and the
// session button's tip matches the current state.
void OxaluneFrm::RefreshTexts() {
    SetToolTips();
    // During a session the button closes it, so its tip says so in the new language too.
    if (m_slots[m_selectedView].sessionState != kNoSession)
        m_newSession->SetToolTip(WxText(10101));
    m_menu->SetToolTip(WxText(10171));
    for (auto& slot : m_slots)
        slot.display->UpdateTexts();
    UpdateToolbar();
}

void OxaluneFrm::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    PaintViews(dc);
}

void OxaluneFrm::OnEraseBackground(wxEraseEvent&) {}

// Every resize lays out the bars and views again from the new client rectangle.
void OxaluneFrm::OnSize(wxSizeEvent&) {
    LayoutViews(GetClientRect());
    Refresh(false);
}

// Built fresh each time it opens, so the enabled entries follow the selected view's state at that
// moment: the converter is off during a device session, and export and indices need a file
// session.
std::unique_ptr<wxMenu> OxaluneFrm::BuildPopupMenu() const {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(ID_MENU_LANGUAGE, WxText(10169));
    menu->Append(ID_MENU_CONVERTER, WxText(10174));
    menu->Enable(ID_MENU_CONVERTER, m_slots[m_selectedView].sessionState != kDeviceSession);
    menu->Append(ID_MENU_EXPORT_EDF, WxText(11020));
    menu->Enable(ID_MENU_EXPORT_EDF, m_slots[m_selectedView].sessionState == kFileSession);
    menu->Append(ID_MENU_STANDARD_INDICES, WxText(11000));
    menu->Enable(ID_MENU_STANDARD_INDICES, m_slots[m_selectedView].sessionState == kFileSession);
    return menu;
}

void OxaluneFrm::OnMenuButton(wxCommandEvent&) {
    const std::unique_ptr<wxMenu> menu = BuildPopupMenu();
    // The button's rectangle is in the left bar's coordinates, hence the conversion through screen
    // coordinates into the frame's.
    const wxRect button = m_menu->GetRect();
    // Below the button: its bottom-left corner in the frame's client coordinates.
    const wxPoint at = ScreenToClient(
        m_leftBar->ClientToScreen(wxPoint(button.GetLeft(), button.GetTop() + button.GetHeight())));
    // PopupMenu does not return until the menu closes, so the menu outlives its use before it is
    // destroyed on return.
    PopupMenu(menu.get(), at);
}

// Each command checks the session state again, since the menu may have been built before the state
// changed.
void OxaluneFrm::OnMenu(wxCommandEvent& event) {
    if (event.GetId() == ID_MENU_LANGUAGE) {
        if (RunLanguageDialog())
            RefreshTexts();
    } else if (event.GetId() == ID_MENU_CONVERTER) {
        // Also reachable through a stale menu: never while a device is connected.
        if (m_slots[m_selectedView].sessionState != kDeviceSession)
            RunDataConverter();
    } else if (event.GetId() == ID_MENU_EXPORT_EDF) {
        ExportEdf();
    } else if (event.GetId() == ID_MENU_STANDARD_INDICES) {
        ShowStandardIndices();
    }
}
