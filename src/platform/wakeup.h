#pragma once

// Wake-ups of a thread that waits on a device: an event descriptor that other threads signal,
// and one wait on that descriptor together with the device.

namespace platform {

/// A counter that other threads raise to wake the waiting thread; stays raised until drained.
class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    /// False when the descriptor could not be created.
    bool IsValid() const { return m_fd >= 0; }
    /// Wakes the waiter (safe from any thread).
    void Signal();
    /// Lowers the counter again.
    void Drain();
    int Descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

/// What ended a wait: any combination of the flags below.
enum WaitFlags : int {
    kWaitWoken = 1,          ///< the wake-up was signalled
    kWaitDeviceReadable = 2, ///< the device holds received bytes
    kWaitDeviceFailed = 4,   ///< the device hung up or failed
};

/// Blocks without time limit until the device or the wake-up is ready; the flags that hold, or
/// -1 when the wait itself failed. Interrupted waits are resumed. A deviceFd of -1 waits for the
/// wake-up only.
int WaitForDeviceOrWakeup(int deviceFd, const Wakeup& wakeup);

/// Blocks at most timeoutMs milliseconds (-1: no limit) until the wake-up is signalled; true
/// when it was. Interrupted waits return early.
bool WaitForWakeup(const Wakeup& wakeup, int timeoutMs);

} // namespace platform
