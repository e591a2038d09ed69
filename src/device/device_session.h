#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/serial_port.h"
#include "recording/sample_store.h"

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

/// What became of saving one recording.
struct SaveOutcome {
    std::u16string path;  ///< where it was written, without extension; empty when not written
    std::u16string error; ///< why the save failed ("path: reason"); empty unless it failed
};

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
    /// Writes the recording held by store (the slot's store, or one kept after a failed save)
    /// with the session's person data. Nothing is written for an empty store or a session
    /// without a recording name; that is no failure.
    virtual SaveOutcome SaveRecording(const CSampleStore& store) = 0;
    /// On the receive thread: waiting for the port failed ("Error Waiting Event"). Tell the user
    /// on the owner's thread, then call DeviceSession::ResumeAfterWaitError.
    virtual void OnWaitError() {}
};

/// The device side of one view slot: the port, the bytes received and not yet parsed, the
/// protocol state, the progress lines and the steps that end a session. Owned by its slot; the
/// store is the slot's. Runs on the owner's thread except TakeBytes and HasRoom (the receive
/// thread).
///
/// No byte the receive thread read is dropped: the receive thread appends to one buffer, which
/// the parser swaps for its own under the slot lock and parses without holding it, so a save or
/// any other work of the owner's thread never keeps the receive thread waiting. When the owner
/// falls so far behind that kReceiveLimit bytes wait, the receive thread stops reading until the
/// parser has taken them, and the kernel holds the line meanwhile.
class DeviceSession : public PortEventSink {
public:
    /// Bytes that may wait for the parser before the receive thread stops reading: 4 MiB, about
    /// 40 minutes of the device's line (a whole day's recording is 259200 bytes).
    static constexpr size_t kReceiveLimit = size_t{4} << 20;

    DeviceSession(int32_t slotIndex, CSampleStore& store, DeviceSessionHost& host);
    ~DeviceSession() override;
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    /// Opens COM number com at baud and starts requesting: 1 connected, 0 refused (a port is
    /// already open), -1 the port could not be opened. sink receives the port's deliveries and
    /// must pass them to TakeBytes and HasRoom (this session when null). The store's reference
    /// time becomes now.
    int32_t Connect(int32_t com, uint32_t baud, PortEventSink* sink = nullptr);

    /// Receive thread: appends count bytes under the slot lock while accepting and asks for a
    /// parse unless one is asked for already. count -1 (the port hung up or failed) appends
    /// nothing but asks for a parse, which arms the data timeout.
    void TakeBytes(const uint8_t* data, int32_t count);
    /// Receive thread: false while kReceiveLimit bytes wait for the parser; the parser wakes the
    /// receive thread once it has taken them.
    bool HasRoom();

    /// Parses the received bytes into the store. Every frame taken and a hang-up (re)start the
    /// data timeout. True when the session is to finish now: the announced byte count has
    /// arrived, or the store is full while the device still sends.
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
    /// port, parses what was taken before, notes an announced count that was not reached, saves
    /// the recording (keeping its path, or keeping the samples when the save failed), empties
    /// the store and resets the view.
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
    /// The store filled up while the device was still sending.
    bool IsStoreFull() const { return m_storeFull; }
    /// The port hung up or failed (noticed by a parse).
    bool HasPortFailed() const { return m_hangUpNoticed; }
    /// Path (without extension) of the last recording saved in the current session; empty when
    /// none.
    const std::u16string& GetLastSavedPath() const { return m_lastSavedPath; }
    /// What the user is to be told about the session's data: the store filled up, fewer samples
    /// arrived than announced. Emptied by Connect.
    const std::vector<std::u16string>& GetNotices() const { return m_notices; }

    /// Recordings of this session whose save failed, oldest first, each with the reason of its
    /// last failure. They stay until saved or discarded.
    struct UnsavedRecording {
        std::unique_ptr<CSampleStore> store;
        std::u16string error;
    };
    const std::vector<UnsavedRecording>& GetUnsaved() const { return m_unsaved; }
    /// Tries to save every unsaved recording again; those saved leave the list (the last one's
    /// path becomes the last saved path). True when none is left.
    bool SaveUnsavedAgain();
    /// Gives up the unsaved recordings.
    void DiscardUnsaved();

    /// Bytes waiting to be parsed.
    int32_t GetReceiveFill();
    /// The slot lock: guards the receive thread's buffer, the accepting flag and the hand-over
    /// flags. The store is the owner thread's alone.
    std::mutex& Lock() { return m_lock; }

    /// Lets the receive thread go on after a failed wait was reported.
    void ResumeAfterWaitError();

    // PortEventSink: the port's deliveries go straight to TakeBytes and HasRoom.
    void OnPortData(int32_t slotIndex, const uint8_t* data, int32_t count) override;
    bool HasRoom(int32_t slotIndex) override;
    void OnWaitError(int32_t slotIndex) override;

    /// Lowers the receive limit (tests).
    void SetReceiveLimitForTest(size_t limit) { m_receiveLimit = limit; }

private:
    void SetAccepting(bool accepting);
    /// Saves the store's recording; on failure keeps a copy of it among the unsaved ones.
    void SaveStore();

    int32_t m_slotIndex;
    CSampleStore& m_store;
    DeviceSessionHost& m_host;

    std::mutex m_lock;
    // Guarded by m_lock: filled by the receive thread.
    std::vector<uint8_t> m_incoming;
    bool m_acceptingBytes = true;
    bool m_parseQueued = false;
    bool m_receivePaused = false;
    bool m_portFailed = false;
    size_t m_receiveLimit = kReceiveLimit;

    // The owner's thread only: bytes taken over from m_incoming, not parsed yet.
    std::vector<uint8_t> m_parsing;

    std::unique_ptr<CSerialPort> m_port;
    bool m_connected = false;
    int32_t m_comNumber = 0;
    bool m_awaitingFirstFrame = false;
    uint32_t m_expectedByteCount = 0;
    int32_t m_progressTicks = 0;
    bool m_storeFull = false;
    bool m_hangUpNoticed = false;
    std::u16string m_lastSavedPath;
    std::vector<std::u16string> m_notices;
    std::vector<UnsavedRecording> m_unsaved;
};

} // namespace device
