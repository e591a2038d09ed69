#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <termios.h>
#include <vector>

// The OS serial device under the serial port: a termios terminal opened read/write, exclusively,
// non-blocking and raw. Parity and stop bits use the numbering of the port's callers.

namespace platform {

constexpr uint8_t kParityNone = 0;
constexpr uint8_t kParityOdd = 1;
constexpr uint8_t kParityEven = 2;
constexpr uint8_t kParityMark = 3;
constexpr uint8_t kParitySpace = 4;

constexpr uint8_t kOneStopBit = 0;
constexpr uint8_t kOneAndHalfStopBits = 1;
constexpr uint8_t kTwoStopBits = 2;

/// Device path of COM number com: the com-th USB serial device, DIR/ttyUSB(com-1), where DIR is
/// $OXALUNE_DEV_DIR when set and not empty, else /dev. Empty for com < 1.
std::string ComDevicePath(int32_t com);

/// Ids of the other processes that have the character device devicePath refers to open, as far as
/// /proc shows them: all processes for a privileged user, otherwise the user's own.
std::vector<int> OtherProcessesHolding(const std::string& devicePath);

/// Changes tio into the raw line of ApplyLineSettings; false (tio unusable) for a rate, size,
/// parity or stop-bit value out of range.
bool MakeLineSettings(termios& tio, uint32_t baud, uint8_t byteSize, uint8_t parity,
                      uint8_t stopBits);

/// One open serial terminal. Not thread-safe: the serial port serialises its calls.
class SerialDevice {
public:
    SerialDevice() = default;
    ~SerialDevice() { Close(); }
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    /// Opens an existing terminal for reading and writing, exclusively (no other open of it
    /// succeeds until Close), non-blocking, without making it the controlling terminal.
    /// False when it does not exist, is no terminal, is in use or cannot be opened. In use means
    /// locked by another opener (exclusive mode or flock), or, for a terminal other than a
    /// pseudo-terminal, held open by another process that OtherProcessesHolding can see.
    bool Open(const std::string& path);

    /// Makes the line raw (no echo, no translation, no software flow control, reads return at
    /// once) with baud (a standard rate), byteSize 5..8, parity 0..4 (input parity check exactly
    /// when not none, dropping bytes with parity or framing errors) and stop bits 0..2; other
    /// settings stay as the driver had them.
    bool ApplyLineSettings(uint32_t baud, uint8_t byteSize, uint8_t parity, uint8_t stopBits);

    /// Discards what is queued in both directions.
    bool Purge();

    /// Number of received bytes waiting in the driver; -1 when the query failed.
    int32_t BytesWaiting() const;

    /// Reads up to maximum bytes without waiting; the count read, 0 when none, -1 on failure.
    int32_t Read(uint8_t* buffer, size_t maximum);

    /// Writes length bytes, giving up after timeoutMs milliseconds; the count written.
    size_t Write(const uint8_t* bytes, size_t length, int timeoutMs);

    /// Releases the exclusive hold and closes; does nothing when not open.
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    /// The descriptor to wait on; -1 when not open.
    int Descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace platform
