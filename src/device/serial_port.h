#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_device.h"
#include "platform/wakeup.h"

/// Receives what a serial port's receive thread delivers. Both calls run on the receive thread.
class PortEventSink {
public:
    virtual ~PortEventSink() = default;
    /// One chunk: count 0..32 bytes at data, valid only during the call; or count -1 with no data,
    /// once, when the port failed and the thread ended. Must copy and return quickly.
    virtual void OnPortData(int32_t slotIndex, const uint8_t* data, int32_t count) = 0;
    /// Asked before each read: false makes the thread stop reading (the kernel then holds the
    /// line) until CSerialPort::ResumeReading is called.
    virtual bool HasRoom(int32_t /*slotIndex*/) { return true; }
    /// Waiting for the port failed ("Error Waiting Event"). The thread waits until
    /// CSerialPort::ResumeAfterWaitError is called (or the port is destroyed): the user is told on
    /// the GUI thread, never from here.
    virtual void OnWaitError(int32_t slotIndex) = 0;
};

/// One serial COM port opened for reading and writing, with the receive thread that serves it:
/// the thread waits for received bytes, reads them in chunks of 32 and hands each to the sink,
/// and performs every write on behalf of other threads (SendData).
class CSerialPort {
public:
    /// Size of the chunks handed to the sink, bytes.
    static constexpr uint32_t kChunkSize = 32;
    /// A write gives up after this long, milliseconds.
    static constexpr int kWriteTimeoutMs = 5000;

    /// Opens COM number comNumber at baud, 8 data bits, odd parity, one stop bit and, when it
    /// opened, starts the receive thread delivering to target (not owned). Check IsOpen.
    CSerialPort(int32_t slotIndex, int32_t comNumber, PortEventSink* target, uint32_t baud);
    /// Stops the receive thread (waiting for it) and closes the port. Must not be called while
    /// holding a lock that the sink takes.
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    /// Opens COM number com (platform::ComDevicePath) with these line settings.
    bool OpenPortNumber(int32_t com, uint32_t baud, uint8_t byteSize, uint8_t parity,
                        uint8_t stopBits);
    /// Opens the device at path: exclusive, raw, reads return at once, writes give up after
    /// 5 s; purges both directions. False (nothing left open) when any step fails.
    bool OpenPort(const std::string& path, uint32_t baud, uint8_t byteSize, uint8_t parity,
                  uint8_t stopBits);
    /// Closes the device; does nothing when not open.
    void ClosePort();
    bool IsOpen() const { return m_open; }

    int32_t GetComNumber() const { return m_comNumber; }
    int32_t GetSlotIndex() const { return m_slotIndex; }

    /// Received bytes waiting in the driver; 0 when not open.
    int32_t GetInQueue();
    /// Reads min(maximum, waiting) bytes without waiting; the count read, 0 when none or closed.
    int32_t ReadData(uint8_t* buffer, uint32_t maximum);
    /// Writes the bytes (giving up after 5 s); true whenever the port is open, even when the
    /// write fell short.
    bool WriteData(const uint8_t* buffer, int32_t length);
    /// length when WriteData gives true, else 0.
    int32_t WriteDataCount(const uint8_t* buffer, int32_t length);

    /// Hands the bytes to the receive thread and waits until it has written them. False at once
    /// for length <= 0 or when no thread runs; false when the thread ended before writing them.
    /// One caller at a time.
    bool SendData(const uint8_t* bytes, int32_t length);

    /// True while the receive thread runs (false when never started or ended by a port failure).
    bool IsThreadRunning() const { return m_threadRunning; }

    /// Lets the receive thread go on after it reported a failed wait.
    void ResumeAfterWaitError();
    /// Wakes the receive thread so that it asks the sink for room again and reads on.
    void ResumeReading() { m_wakeup.Signal(); }

private:
    void StartThread();
    void ThreadBody();
    /// Reads and delivers what is queued; false when it stopped early for want of room.
    bool ReadAndPost();
    bool SinkHasRoom();
    int32_t WritePending();
    void EndThreadOnFailure();

    platform::SerialDevice m_device;
    std::mutex m_portLock; // held for each read, write and queue query
    std::atomic<bool> m_open{false};
    int32_t m_comNumber = 0;
    int32_t m_slotIndex = 0;
    PortEventSink* m_target = nullptr;

    std::thread m_thread;
    std::atomic<bool> m_threadRunning{false};
    platform::Wakeup m_wakeup;
    std::atomic<bool> m_stopRequested{false};

    // The hand-off of SendData: guarded by m_sendMutex, signalled through m_sendDone.
    std::mutex m_sendMutex;
    std::condition_variable m_sendDone;
    std::vector<uint8_t> m_pendingBytes;
    std::atomic<int32_t> m_pendingLength{0};
    bool m_writeRequested = false;
    bool m_waitErrorAcknowledged = false;
};
