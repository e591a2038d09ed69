#include "device/device_session.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "device/device_texts.h"
#include "i18n/texts.h"
#include "recording/sample_store.h"

namespace device {

const uint8_t kRequestCommand[2] = {0xF5, 0xF5};
const uint8_t kStopCommand[3] = {0xF6, 0xF6, 0xF6};

namespace {

constexpr int kTextPleaseWait = 10037;
constexpr int kTextRemainingTime = 10036;
constexpr int kTextReceivingData = 10040;
constexpr int kTextDeviceConnected = 10042;
constexpr int kTextWaitingForData = 10043;
constexpr int kTextShortOfAnnounced = 11060;
constexpr int kTextStoreFull = 11061;

/// Byte count announced by a size frame: 18 bits over its three bytes.
uint32_t SizeFrameByteCount(const uint8_t* frame) {
    return (static_cast<uint32_t>(frame[0] & 0x0F) << 14) |
           (static_cast<uint32_t>(frame[1] & 0x7F) << 7) | frame[2];
}

bool IsDataFrame(const uint8_t* frame) {
    return frame[0] == 0xF0 || frame[0] == 0xF1;
}

} // namespace

int TimerInterval(DeviceTimer timer) {
    switch (timer) {
    case DeviceTimer::kDataTimeout:
        return 3000;
    case DeviceTimer::kProgress:
    case DeviceTimer::kRequest:
        return 2000;
    }
    return 2000;
}

DeviceSession::DeviceSession(int32_t slotIndex, CSampleStore& store, DeviceSessionHost& host)
    : m_slotIndex(slotIndex), m_store(store), m_host(host) {}

DeviceSession::~DeviceSession() {
    // The receive thread ends before the buffer and the lock it uses go away.
    SetAccepting(false);
    m_port.reset();
}

int32_t DeviceSession::Connect(int32_t com, uint32_t baud, PortEventSink* sink) {
    if (m_port || m_connected)
        return 0;
    {
        // Bytes left from an earlier session belong to no recording of this one.
        std::lock_guard<std::mutex> lock(m_lock);
        m_incoming.clear();
        m_acceptingBytes = true;
        m_parseQueued = false;
        m_receivePaused = false;
        m_portFailed = false;
    }
    m_parsing.clear();
    auto port = std::make_unique<CSerialPort>(m_slotIndex, com, sink ? sink : this, baud);
    if (!port->IsOpen())
        return -1;
    m_port = std::move(port);
    m_comNumber = com;
    m_lastSavedPath.clear();
    m_notices.clear();
    m_expectedByteCount = 0;
    m_progressTicks = 0;
    m_storeFull = false;
    m_hangUpNoticed = false;
    m_connected = true;
    // Without a header frame the recording is measured back from the connection.
    m_store.SetReferenceTime(std::time(nullptr));
    m_host.StartTimer(DeviceTimer::kRequest);
    m_awaitingFirstFrame = true;
    m_host.ShowStatusLines({GetText(kTextDeviceConnected), GetText(kTextWaitingForData)});
    return 1;
}

void DeviceSession::TakeBytes(const uint8_t* data, int32_t count) {
    bool queue = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (count < 0) {
            m_portFailed = true;
        } else if (!m_acceptingBytes || !data || count == 0) {
            return;
        } else {
            m_incoming.insert(m_incoming.end(), data, data + count);
        }
        queue = !m_parseQueued;
        m_parseQueued = true;
    }
    if (queue)
        m_host.QueueParse();
}

bool DeviceSession::HasRoom() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_incoming.size() < m_receiveLimit)
        return true;
    m_receivePaused = true;
    return false;
}

bool DeviceSession::Parse() {
    if (!m_connected)
        return false;
    bool resume;
    bool portFailed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_parseQueued = false;
        if (m_parsing.empty())
            m_parsing.swap(m_incoming);
        else
            m_parsing.insert(m_parsing.end(), m_incoming.begin(), m_incoming.end());
        m_incoming.clear();
        resume = m_receivePaused;
        m_receivePaused = false;
        portFailed = m_portFailed;
    }
    if (resume && m_port)
        m_port->ResumeReading();

    // The lock is not held from here on: saving a recording, showing lines and starting timers
    // never keep the receive thread waiting.
    bool frameTaken = false;
    size_t p = 0;
    while (m_parsing.size() >= p + 3 && !m_storeFull) {
        const uint8_t* frame = m_parsing.data() + p;
        switch (m_store.FeedFrame(frame)) {
        case CSampleStore::SampleAdded:
            p += 3;
            m_awaitingFirstFrame = false;
            frameTaken = true;
            break;
        case CSampleStore::RecordingEnded:
            p += 3;
            frameTaken = true;
            SaveStore();
            m_expectedByteCount = 0;
            m_store.Clear();
            m_host.ResetView(true);
            break;
        case CSampleStore::RecordingStarted:
            // A byte count announced before this header is this recording's: the device
            // sends its size frame first. (Ending a recording already cleared the count.)
            m_awaitingFirstFrame = false;
            p += 3;
            frameTaken = true;
            m_host.ShowStatusLines(
                {GetText(kTextReceivingData), GetText(kTextPleaseWait), std::u16string()});
            m_host.StartTimer(DeviceTimer::kProgress);
            break;
        case CSampleStore::SizeFrame:
            if (m_expectedByteCount == 0 && m_store.GetCount() == 0)
                m_expectedByteCount = SizeFrameByteCount(frame);
            m_awaitingFirstFrame = false;
            p += 3;
            frameTaken = true;
            break;
        default:
            if (m_store.IsLastFrameWellFormed() && IsDataFrame(frame) && m_store.HasHeader() &&
                m_store.GetCount() >= m_store.GetCapacity()) {
                // The device goes on beyond what the store holds: end the session now rather
                // than let it run into the data timeout while data still arrives.
                m_storeFull = true;
                m_notices.push_back(FormatInts(GetText(kTextStoreFull), {m_store.GetCapacity()}));
                p += 3;
                break;
            }
            // No frame starts here: look for the next boundary.
            p += 1;
            break;
        }
    }
    m_parsing.erase(m_parsing.begin(), m_parsing.begin() + static_cast<std::ptrdiff_t>(p));
    if (m_storeFull) {
        // Nothing after the full store belongs to the recording.
        m_parsing.clear();
    }
    // Any frame, and the port's end, (re)start the data timeout: a session ends at the latest
    // 3 s after the device stopped sending, whatever it sent last.
    if (frameTaken || (portFailed && !m_hangUpNoticed))
        m_host.StartTimer(DeviceTimer::kDataTimeout);
    if (portFailed)
        m_hangUpNoticed = true;
    return m_storeFull || (m_expectedByteCount != 0 &&
                           static_cast<uint64_t>(m_store.GetCount()) * 3 >= m_expectedByteCount);
}

void DeviceSession::SaveStore() {
    const SaveOutcome outcome = m_host.SaveRecording(m_store);
    if (!outcome.path.empty()) {
        m_lastSavedPath = outcome.path;
    } else if (!outcome.error.empty()) {
        // Nothing is lost until a save has succeeded: the samples wait for another try.
        m_unsaved.push_back({std::make_unique<CSampleStore>(m_store), outcome.error});
    }
}

bool DeviceSession::SaveUnsavedAgain() {
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        const SaveOutcome outcome = m_host.SaveRecording(*it->store);
        if (!outcome.path.empty()) {
            m_lastSavedPath = outcome.path;
            it = m_unsaved.erase(it);
        } else {
            it->error = outcome.error;
            ++it;
        }
    }
    return m_unsaved.empty();
}

void DeviceSession::DiscardUnsaved() {
    m_unsaved.clear();
}

void DeviceSession::OnRequestTimer() {
    if (m_connected && m_awaitingFirstFrame && m_port)
        m_port->SendData(kRequestCommand, sizeof kRequestCommand);
}

void DeviceSession::OnProgressTimer() {
    const uint32_t count = m_store.GetCount();
    if (!m_connected || count == 0)
        return;
    m_progressTicks += m_expectedByteCount != 0 ? 2 : 1;
    m_host.ShowStatusLines(ProgressLines(m_expectedByteCount, m_progressTicks, count));
}

std::vector<std::u16string> DeviceSession::ProgressLines(uint32_t expected, int32_t ticks,
                                                         uint32_t sampleCount) {
    if (expected == 0) {
        const int32_t dots = (ticks % 7 + 7) % 7 + 1;
        return {GetText(kTextReceivingData), GetText(kTextPleaseWait) + std::u16string(dots, u'.'),
                std::u16string()};
    }
    const int64_t received = 3 * static_cast<int64_t>(sampleCount);
    const int64_t percent = received * 100 / expected;
    const int64_t remaining =
        received > 0 ? ticks * std::max<int64_t>(expected - received, 0) / received : 0;
    std::u16string bar = FormatInts(u"%02d%%  [", {percent});
    const int64_t full = percent / 4;
    bar.append(static_cast<size_t>(std::max<int64_t>(full, 0)), u'>');
    if (full <= 24)
        bar.append(static_cast<size_t>(25 - std::max<int64_t>(full, 0)), u'=');
    bar += u']';
    return {GetText(kTextReceivingData), bar,
            FormatInts(GetText(kTextRemainingTime), {remaining / 60, remaining % 60})};
}

void DeviceSession::SetAccepting(bool accepting) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_acceptingBytes = accepting;
}

void DeviceSession::BeginFinish() {
    SetAccepting(false);
    m_awaitingFirstFrame = false;
    m_host.StopTimer(DeviceTimer::kRequest);
    m_host.ClearStatusLines();
    m_host.StopTimer(DeviceTimer::kDataTimeout);
    m_host.StopTimer(DeviceTimer::kProgress);
    m_progressTicks = 0;
}

void DeviceSession::EndFinish() {
    SetAccepting(true);
}

void DeviceSession::ClosePort() {
    if (!m_port)
        return;
    SetAccepting(false);
    // Neither the stop command nor the port's end may wait under the slot lock: both wait for
    // the receive thread, which may be waiting for that lock.
    m_port->SendData(kStopCommand, sizeof kStopCommand);
    m_port.reset();
    SetAccepting(true);
    // What was taken before the stop is part of the recording, even when no parse was due yet.
    Parse();
    m_connected = false;
    // A session closed by the user or at exit never went through BeginFinish.
    m_host.StopTimer(DeviceTimer::kRequest);
    m_host.StopTimer(DeviceTimer::kDataTimeout);
    m_host.StopTimer(DeviceTimer::kProgress);
    const uint64_t received = m_store.GetCount();
    if (m_expectedByteCount != 0 && received * 3 < m_expectedByteCount) {
        m_notices.push_back(
            FormatInts(GetText(kTextShortOfAnnounced),
                       {static_cast<long long>(received), m_expectedByteCount / 3}));
    }
    SaveStore();
    m_store.Clear();
    m_host.ResetView(false);
}

int32_t DeviceSession::GetReceiveFill() {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int32_t>(m_incoming.size() + m_parsing.size());
}

void DeviceSession::ResumeAfterWaitError() {
    if (m_port)
        m_port->ResumeAfterWaitError();
}

void DeviceSession::OnPortData(int32_t, const uint8_t* data, int32_t count) {
    TakeBytes(data, count);
}

bool DeviceSession::HasRoom(int32_t) {
    return HasRoom();
}

void DeviceSession::OnWaitError(int32_t) {
    m_host.OnWaitError();
}

} // namespace device
