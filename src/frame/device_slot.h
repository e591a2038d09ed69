#pragma once

#include "display/device_display.h"
#include "frame/device_link.h"
#include "recording/recording_header.h"
#include "recording/sample_store.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>
#include <wx/string.h>
#include <wx/timer.h>

/// Session states of a view.
enum SessionState { kNoSession = 0, kDeviceSession = 1, kFileSession = 2 };

/// One view of the main frame: its panel, store, header and session bookkeeping.
struct DeviceSlot {
    /// The view's panel and trend chart.
    std::unique_ptr<CDeviceDisplay> display;
    /// The view's samples; owned here, read by the panel.
    std::unique_ptr<CSampleStore> store;
    /// Person and recording data of the view; all zero (size 664) without a session.
    RecordingHeader header;

    /// The device side: port, receive buffer and its lock, protocol and progress state (see
    /// device/device_session.h); made with the frame.
    std::unique_ptr<DeviceLink> link;

    /// Device session: the recording name to save under (empty = not saved). File session: the
    /// path of the reviewed file.
    wxString fileName;
    /// Text of the status control for this view.
    wxString statusText;
    /// COM port of a device session.
    int comNumber = 0;
    /// Data timeout, progress and request timers (ids view + 1, + 2, + 3), owned by the frame.
    std::array<wxTimer, 3> timers;
    /// kNoSession, kDeviceSession or kFileSession; written only by OxaluneFrm::SetSessionState.
    int sessionState = kNoSession;
    /// Trend window length, seconds; -1 = all data.
    int timeLength = 3600;
    /// The person data of a reviewed file was edited and is written back at close.
    bool headerModified = false;
};
