#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/serial_port.h"

class CSampleStore;

namespace device {

/// The commands to the oximeter.
extern const uint8_t kRequestCommand[2]; ///< 0xF5 0xF5, asks for the recording
extern const uint8_t kStopCommand[3];    ///< 0xF6 0xF6 0xF6, ends the transfer

/// The three timers of a device session; all periodic.
enum class DeviceTimer {
    kDataTimeout, ///< ends the session when no sample came for its interval
    kProgress,    ///< refreshes the status lines
    kRequest,     ///< repeats the request until the device answers
};

/// Interval of each timer, milliseconds.
int TimerInterval(DeviceTimer timer);

/// What a device session needs from the one who runs it (the main frame, or the command line).
/// Every call but QueueParse and OnWaitError comes on the owner's thread.
class DeviceSessionHost {
public:
    virtual ~DeviceSessionHost() = default;
    /// On the receive thread: asks the owner's thread to call DeviceSession::Parse soon.
    virtual void QueueParse() = 0;
    /// (Re)starts timer, periodic at TimerInterval(timer).
    virtual void StartTimer(DeviceTimer timer) = 0;
    virtual void StopTimer(DeviceTimer timer) = 0;
    /// Shows these status lines in the view.
    virtual void ShowStatusLines(const std::vector<std::u16string>& lines) = 0;
    /// Removes the status lines from the view.
    virtual void ClearStatusLines() = 0;
    /// The store was emptied after its recording was saved: the view starts afresh (and drops
    /// its status lines when clearMessages).
    virtual void ResetView(bool clearMessages) = 0;
    /// Writes the store's recording; the path it used without extension, or empty when nothing
    /// was written.
    virtual std::u16string SaveRecording() = 0;
    /// On the receive thread: waiting for the port failed ("Error Waiting Event"). Tell the user
    /// on the owner's thread, then call DeviceSession::ResumeAfterWaitError.
    virtual void OnWaitError() {}
};

/// The device side of one view slot: the port, the bytes received and not yet parsed, the
/// protocol state, the progress lines and the steps that end a session. Owned by its slot; the
/// store is the slot's. Runs on the owner's thread except TakeBytes (the receive thread).
class DeviceSession : public PortEventSink {
public:
    /// Capacity of the receive buffer, bytes.
    static constexpr int32_t kReceiveCapacity = 10240;

    DeviceSession(int32_t slotIndex, CSampleStore& store, DeviceSessionHost& host);
    ~DeviceSession() override;
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    /// Opens COM number com at baud and starts requesting: 1 connected, 0 refused (a port is
    /// already open), -1 the port could not be opened. sink receives the port's deliveries and
    /// must pass them to TakeBytes (this session when null).
    int32_t Connect(int32_t com, uint32_t baud, PortEventSink* sink = nullptr);

    /// Receive thread: appends count bytes (0..32; -1 and 0 append nothing) under the slot lock
    /// while accepting, dropping what does not fit, and asks for a parse once 3 or more wait.
    void TakeBytes(const uint8_t* data, int32_t count);

    /// Parses the received bytes into the store. True when the announced byte count has now
    /// arrived: the owner then finishes the session.
    bool Parse();

    /// The request timer's tick: sends the request while no frame has been taken.
    void OnRequestTimer();
    /// The progress timer's tick: advances the progress and shows its lines.
    void OnProgressTimer();

    /// First part of finishing: stop accepting bytes and requesting, drop the status lines, stop
    /// the timers. The owner then closes the slot's session (ClosePort when HasPort) and calls
    /// EndFinish.
    void BeginFinish();
    /// Last part of finishing: accept bytes again.
    void EndFinish();

    /// Closing a device session: stops accepting bytes, sends the stop command, destroys the
    /// port, parses what was taken before, saves the recording (keeping its path), empties the
    /// store and resets the view.
    void ClosePort();

    /// The status lines of one progress step, for expected byte count (0: not announced), ticks
    /// after this step's increment, and sampleCount samples received.
    static std::vector<std::u16string> ProgressLines(uint32_t expected, int32_t ticks,
                                                     uint32_t sampleCount);

    bool HasPort() const { return m_port != nullptr; }
    /// True from a successful Connect until ClosePort.
    bool IsConnected() const { return m_connected; }
    int32_t GetComNumber() const { return m_comNumber; }
    bool IsAwaitingFirstFrame() const { return m_awaitingFirstFrame; }
    uint32_t GetExpectedByteCount() const { return m_expectedByteCount; }
    int32_t GetProgressTicks() const { return m_progressTicks; }
    /// Path (without extension) of the last recording saved in the current session; empty when
    /// none.
    const std::u16string& GetLastSavedPath() const { return m_lastSavedPath; }
    /// Bytes waiting to be parsed.
    int32_t GetReceiveFill();
    /// The slot lock (guards the receive buffer, its fill, the accepting flag, and the store
    /// while a parse runs).
    std::mutex& Lock() { return m_lock; }

    /// Lets the receive thread go on after a failed wait was reported.
    void ResumeAfterWaitError();

    // PortEventSink: the port's deliveries go straight to TakeBytes.
    void OnPortData(int32_t slotIndex, const uint8_t* data, int32_t count) override;
    void OnWaitError(int32_t slotIndex) override;

private:
    void SetAccepting(bool accepting);

    int32_t m_slotIndex;
    CSampleStore& m_store;
    DeviceSessionHost& m_host;

    std::mutex m_lock;
    std::vector<uint8_t> m_receiveBuffer;
    int32_t m_receiveFill = 0;
    bool m_acceptingBytes = true;

    std::unique_ptr<CSerialPort> m_port;
    bool m_connected = false;
    int32_t m_comNumber = 0;
    bool m_awaitingFirstFrame = false;
    uint32_t m_expectedByteCount = 0;
    int32_t m_progressTicks = 0;
    std::u16string m_lastSavedPath;
};

} // namespace device
