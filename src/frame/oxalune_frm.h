#pragma once

#include "display/display_ranges.h"
#include "frame/device_slot.h"
#include "frame/drag_selection.h"
#include "recording/recording_file.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <wx/frame.h>

class wxBitmapButton;
class wxFileDialog;
class wxDC;
class wxMenu;
class wxPanel;
class wxStaticText;

/// A chunk from a port's receive thread, processed at once on that thread: int = view, extra
/// long = byte count (0..32, or -1 when the port failed), client data = the bytes.
wxDECLARE_EVENT(PortDataEvent, wxCommandEvent);
/// Queued to the frame when received bytes wait to be parsed: int = view.
wxDECLARE_EVENT(DataReadyEvent, wxCommandEvent);

/// Number of view slots the frame is built with.
constexpr int ViewCount = 1;

/// The main window: the view and the two button bars below it.
class OxaluneFrm : public wxFrame {
public:
    /// Window ids of the frame's controls.
    enum {
        ID_MAINBAR = 1006,
        ID_LEFTBAR = 1008,
        ID_SELECT1 = 1015, // to ID_SELECT1 + 3
        ID_NEWSESSION = 1019,
        ID_MINUTE = 1020,
        ID_TENMINUTES = 1021,
        ID_MANUAL = 1022,
        ID_HOUR = 1023,
        ID_LEFTPAGE = 1024,
        ID_LEFTSTEP = 1025,
        ID_RIGHTSTEP = 1026,
        ID_RIGHTPAGE = 1027,
        ID_PRINT = 1028,
        ID_STATUS = 1029,
        ID_MOREINFO = 1030,
        ID_OPTION = 1031,
        ID_MENU = 5001,
    };
    /// Ids of the pop-up menu's items.
    enum { ID_MENU_LANGUAGE = 1, ID_MENU_CONVERTER = 2 };
    /// Id of the pop-up menu's "Export EDF+..." item.
    enum { ID_MENU_EXPORT_EDF = 20 };
    /// The pop-up menu's "Standard Indices..." item.
    enum { ID_MENU_STANDARD_INDICES = 14 };

    OxaluneFrm(wxWindow* parent, wxWindowID id = 1, const wxString& title = "Oxalune",
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN);
    ~OxaluneFrm() override;

    // Layout and toolbar.
    /// Places the two bars (40 px high, 41 for an odd client height) and the view above them.
    void LayoutViews(const wxRect& client);
    /// Status text, New Session image and the main bar's enabling from the selected view's state.
    void UpdateToolbar();
    /// Images of view's select button and, for the selected view, of New Session.
    void UpdateSessionButton(int view);
    /// Tool tips and view texts again after a language change.
    void RefreshTexts();
    /// The menu button's pop-up menu for the current state.
    std::unique_ptr<wxMenu> BuildPopupMenu() const;

    // Views and sessions.
    /// Selects a view; only view 0 exists, so every call leaves the selection as it is.
    void SelectView(int index);
    /// The only writer of a view's session state; resets the window length to 60 s.
    void SetSessionState(int view, int state);
    /// The selected view.
    int SelectedView() const { return m_selectedView; }
    /// View slot view (0 .. ViewCount - 1).
    DeviceSlot& Slot(int view) { return m_slots[view]; }
    /// Loads the recording at path into the selected view, which must have no session: on
    /// success the view shows it as a file session with a one-hour window; a file that is not a
    /// recording is reported to the user. The view's file name is left to the caller. A file
    /// that could not be opened at all is named to the user with the system's reason, or, when
    /// error is given, the reason goes there instead and the caller tells the user.
    bool OpenRecording(const std::filesystem::path& path, recording::OpenMode mode,
                       std::error_code* error = nullptr);
    /// Reviews the recording at path (UTF-8 path in a wxString) in the selected view, as New
    /// Session's review does: opened for reading and writing, and on success the view's file
    /// name, so that edited person data is written back to it.
    bool ReviewRecording(const wxString& path, std::error_code* error = nullptr);

    // Painting.
    /// Redraws view's chart when redrawChart (traces and axes too when withData, else only
    /// cursor and lines over the kept layer) and copies the view to the screen.
    void RepaintView(int view, bool redrawChart, bool withData);
    /// Paints every view in view order, and the drag rectangle, into dc (the paint handler's
    /// work; tests paint into memory bitmaps).
    void PaintViews(wxDC& dc);

    // Time scale and navigation.
    /// Applies a window length (seconds, -1 = all data, 0 = the current length again) to the
    /// selected view.
    void SetTimeLength(int length);
    /// Moves the selected view's window: -2 / +2 by a page, -1 / +1 by a grid step.
    void MoveTrend(int direction);

    // Device sessions (frame_device.cpp).
    /// Opens the port and starts a device session in view: 1 connected, 0 refused, -1 failed.
    int ConnectDevice(int view, int comNumber, int baudRate);
    /// Ends the view's session of either kind, reopening a saved device recording.
    void FinishDeviceSession(int view);
    /// Closes the view's session: saves a device recording, writes back an edited header.
    void CloseSlotSession(int view);

    // EDF+ export (frame_export.cpp).
    /// The menu's "Export EDF+...": in a file session, a save dialog in the data folder, then
    /// the selected view's recording with its artifact marks and the analysis parameters as an
    /// EDF+ file; asks before replacing a file and shows why an export failed.
    void ExportEdf();
    /// Answers the export's save dialog instead of showing it (tests): the path, or empty for
    /// Cancel. An empty chooser shows the dialog again.
    using ExportChooser = std::function<wxString(wxFileDialog&)>;
    static void SetExportChooser(ExportChooser chooser);

    // Standard indices (frame_indices.cpp).
    /// The standard figures of the selected view's recording, after its artifact marks, in their
    /// dialog; only in a file session.
    void ShowStandardIndices();

    // Reports (frame_print.cpp).
    /// The print button's command: print settings, then a preview or printing of the chosen
    /// report of the selected view.
    void RunPrintSettings();
    /// Draws page pageNumber of the current report of the selected view (printout pages).
    void DrawCurrentReportPage(wxDC& dc, const wxRect& page, bool colour, int pageNumber);
    /// The report display ranges, kept for the run (SpO2 max, SpO2 min, pulse max, pulse min).
    report::DisplayRanges& ReportRanges() { return m_reportRanges; }
    /// Report type (0..3) and page count set by the last print settings command.
    int ReportType() const { return m_reportType; }
    int ReportPages() const { return m_reportPages; }

private:
    void CreateGUIControls();
    wxBitmapButton* AddButton(wxWindow* bar, int id, const wxString& name, const char* image,
                              const wxPoint& pos, const wxSize& size = wxSize(40, 40));
    void SetButtonImages(wxBitmapButton* button, const char* normal, const char* hover,
                         const char* disabled);
    void SetToolTips();
    void BindEvents();
    void BindDeviceEvents(); // frame_device.cpp
    void OnPortData(wxCommandEvent& event);
    void OnDataReady(wxCommandEvent& event);
    void OnDeviceTimer(wxTimerEvent& event);
    friend class DeviceLink;
    bool RunLanguageDialog();
    void RunDataConverter();

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnMenuButton(wxCommandEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnSelectView(wxCommandEvent& event);
    void OnNewSession(wxCommandEvent& event);
    void OnMoreInfo(wxCommandEvent& event);
    void OnTimeScale(wxCommandEvent& event);
    void OnManualLength(wxCommandEvent& event);
    void OnMove(wxCommandEvent& event);
    void OnOptions(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event); // frame_print.cpp
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    /// Sample index under a point of the client area, on the selected view's chart.
    int SampleIndexAt(const wxPoint& point) const;
    /// Right button: passes point to the view and repaints when a limit or the cursor changed.
    void TrackRightButton(const wxPoint& point);

    report::DisplayRanges m_reportRanges = report::kDefaultDisplayRanges;
    int m_reportType = 0;
    int m_reportPages = 1;

    std::array<DeviceSlot, ViewCount> m_slots;
    std::array<int, ViewCount> m_viewOrder{};
    int m_selectedView = 0;
    frame::DragSelection m_drag;
    wxPoint m_dragAnchor{-1, -1};
    wxPoint m_rightPoint{-1, -1};
    /// The drag rectangle shown over the view (empty: none), and whether releasing removes.
    wxRect m_dragRect;
    bool m_dragRemoves = false;

    wxPanel* m_mainBar = nullptr;
    wxPanel* m_leftBar = nullptr;
    std::array<wxBitmapButton*, 4> m_selectButtons{};
    wxBitmapButton* m_newSession = nullptr;
    wxBitmapButton* m_minute = nullptr;
    wxBitmapButton* m_tenMinutes = nullptr;
    wxBitmapButton* m_manual = nullptr;
    wxBitmapButton* m_hour = nullptr;
    wxBitmapButton* m_leftPage = nullptr;
    wxBitmapButton* m_leftStep = nullptr;
    wxBitmapButton* m_rightStep = nullptr;
    wxBitmapButton* m_rightPage = nullptr;
    wxBitmapButton* m_print = nullptr;
    wxStaticText* m_status = nullptr;
    wxBitmapButton* m_moreInfo = nullptr;
    wxBitmapButton* m_option = nullptr;
    wxBitmapButton* m_menu = nullptr;
};
