/*
 * Wraps one serial device for a numbered slot. The constructor opens the device with 8 data bits,
 * odd parity and one stop bit, and starts a worker thread only if that succeeds. The worker waits
 * on the device and a wakeup object, passes chunks it reads to the PortEventSink, and performs the
 * writes that SendData queues, so SendData blocks its caller until the worker has written.
 * m_portLock guards the device; m_sendMutex guards the pending bytes and flags and pairs with
 * m_sendDone. The destructor stops and joins the worker before it closes the port.
 */
#include "device/serial_port.h"

#include <algorithm>

CSerialPort::CSerialPort(int32_t slotIndex, int32_t comNumber, PortEventSink* target, uint32_t baud)
    : m_comNumber(comNumber), m_slotIndex(slotIndex) {
    // When the open fails, m_target stays unset and no thread runs, so SendData returns false and
    // no sink is ever called.
    if (OpenPortNumber(comNumber, baud, 8, platform::kParityOdd, platform::kOneStopBit)) {
        m_target = target;
        StartThread();
    }
}

CSerialPort::~CSerialPort() {
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_sendMutex);
            // The stop flag is set under m_sendMutex so that the wait-error pause sees it. The
            // notify ends that pause, and Signal ends WaitForDeviceOrWakeup.
            m_stopRequested = true;
        }
        m_sendDone.notify_all();
        m_wakeup.Signal();
        // Joined before ClosePort, so the worker never uses a closed device.
        m_thread.join();
    }
    m_pendingBytes.clear();
    ClosePort();
}

bool CSerialPort::OpenPortNumber(int32_t com, uint32_t baud, uint8_t byteSize, uint8_t parity,
                                 uint8_t stopBits) {
    return OpenPort(platform::ComDevicePath(com), baud, byteSize, parity, stopBits);
}

bool CSerialPort::OpenPort(const std::string& path, uint32_t baud, uint8_t byteSize, uint8_t parity,
                           uint8_t stopBits) {
    m_open = false;
    if (!m_device.Open(path))
        return false;
    // A device whose line settings fail is closed again, so m_open is never true for a
    // half-configured port.
    if (!m_device.ApplyLineSettings(baud, byteSize, parity, stopBits)) {
        m_device.Close();
        return false;
    }
    // Discards bytes left from before the open.
    m_device.Purge();
    m_open = true;
    return true;
}

void CSerialPort::ClosePort() {
    if (!m_open)
        return;
    std::lock_guard<std::mutex> lock(m_portLock);
    m_open = false;
    m_device.Close();
}

int32_t CSerialPort::GetInQueue() {
    if (!m_open)
        return 0;
    std::lock_guard<std::mutex> lock(m_portLock);
    return std::max(m_device.BytesWaiting(), 0);
}

int32_t CSerialPort::ReadData(uint8_t* buffer, uint32_t maximum) {
    if (!m_open)
        return 0;
    std::lock_guard<std::mutex> lock(m_portLock);
    const int32_t waiting = m_device.BytesWaiting();
    if (waiting <= 0)
        return 0;
    // Reads at most what is waiting: with maximum 64 and 10 bytes waiting, it asks for 10. A
    // negative result is reported as 0.
    const int32_t n = m_device.Read(buffer, std::min<uint32_t>(maximum, waiting));
    return std::max(n, 0);
}

// True means only that the port was open; the count Write achieves is not examined.
bool CSerialPort::WriteData(const uint8_t* buffer, int32_t length) {
    if (!m_open)
        return false;
    std::lock_guard<std::mutex> lock(m_portLock);
    if (length > 0)
        m_device.Write(buffer, static_cast<size_t>(length), kWriteTimeoutMs);
    return true;
}

int32_t CSerialPort::WriteDataCount(const uint8_t* buffer, int32_t length) {
    return WriteData(buffer, length) ? length : 0;
}

void CSerialPort::StartThread() {
    // Without a valid wakeup no thread starts and m_threadRunning stays false.
    if (!m_wakeup.IsValid())
        return;
    m_threadRunning = true;
    m_thread = std::thread(&CSerialPort::ThreadBody, this);
}

void CSerialPort::ThreadBody() {
    if (!m_open) {
        EndThreadOnFailure();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_portLock);
        m_device.Purge();
    }
    for (;;) {
        // Without room in the sink the device is left alone: its bytes wait in the kernel.
        const int flags =
            platform::WaitForDeviceOrWakeup(SinkHasRoom() ? m_device.Descriptor() : -1, m_wakeup);
        if (flags < 0) {
            // The user is told on the GUI thread; this thread goes on once that is done.
            if (m_target)
                m_target->OnWaitError(m_slotIndex);
            std::unique_lock<std::mutex> lock(m_sendMutex);
            m_sendDone.wait(lock, [this] { return m_waitErrorAcknowledged || m_stopRequested; });
            m_waitErrorAcknowledged = false;
            if (m_stopRequested)
                return;
            continue;
        }
        if (flags & platform::kWaitWoken)
            m_wakeup.Drain();
        bool writeRequested;
        {
            std::lock_guard<std::mutex> lock(m_sendMutex);
            if (m_stopRequested)
                return;
            writeRequested = m_writeRequested;
        }
        if (writeRequested) {
            WritePending();
            continue;
        }
        // What the device sent before it hung up is read first, even when that has to wait for
        // room in the sink.
        const bool leftUnread = (flags & platform::kWaitDeviceReadable) && !ReadAndPost();
        if ((flags & platform::kWaitDeviceFailed) && !leftUnread) {
            EndThreadOnFailure();
            return;
        }
    }
}

// Lowers m_threadRunning under the lock and notifies, so a SendData waiting on m_sendDone returns
// false. The null buffer with length -1 tells the sink that the port has ended.
void CSerialPort::EndThreadOnFailure() {
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        m_threadRunning = false;
    }
    m_sendDone.notify_all();
    if (m_target)
        m_target->OnPortData(m_slotIndex, nullptr, -1);
}

bool CSerialPort::SinkHasRoom() {
    return !m_target || m_target->HasRoom(m_slotIndex);
}

// Keeps reading while each read fills a whole chunk and the sink still has room. A false result
// means reading stopped for lack of room with bytes possibly left unread. A read of 0 bytes is
// still posted.
bool CSerialPort::ReadAndPost() {
    uint8_t buffer[kChunkSize] = {};
    int32_t n;
    bool room = true;
    do {
        n = ReadData(buffer, kChunkSize);
        if (m_target)
            m_target->OnPortData(m_slotIndex, buffer, n);
    } while (n == static_cast<int32_t>(kChunkSize) && (room = SinkHasRoom()));
    return room;
}

int32_t CSerialPort::WritePending() {
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        // The bytes are copied so the write runs without m_sendMutex held.
        bytes = m_pendingBytes;
    }
    const int32_t written = WriteDataCount(bytes.data(), static_cast<int32_t>(bytes.size()));
    {
        // The request is lowered before the length is cleared, so a request made right after
        // this one completes is never lost.
        std::lock_guard<std::mutex> lock(m_sendMutex);
        m_writeRequested = false;
        m_pendingBytes.clear();
        m_pendingLength = 0;
    }
    m_sendDone.notify_all();
    return written;
}

// Sends one block at a time: it waits for any earlier send to finish, hands the bytes to the
// worker, then waits until the worker clears m_pendingLength or ends.
bool CSerialPort::SendData(const uint8_t* bytes, int32_t length) {
    if (length <= 0 || !m_threadRunning)
        return false;
    std::unique_lock<std::mutex> lock(m_sendMutex);
    const auto idle = [this] { return m_pendingLength == 0 || !m_threadRunning; };
    m_sendDone.wait(lock, idle);
    if (!m_threadRunning)
        return false;
    m_pendingBytes.assign(bytes, bytes + length);
    m_pendingLength = length;
    m_writeRequested = true;
    m_wakeup.Signal();
    m_sendDone.wait(lock, idle);
    // A thread that ended on a port failure never wrote them.
    const bool written = m_pendingLength == 0;
    if (!written) {
        m_pendingBytes.clear();
        m_pendingLength = 0;
        m_writeRequested = false;
    }
    return written;
}

// Releases the worker held after OnWaitError; the worker clears the flag again before it waits
// once more.
void CSerialPort::ResumeAfterWaitError() {
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        m_waitErrorAcknowledged = true;
    }
    m_sendDone.notify_all();
}
