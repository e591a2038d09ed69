/*
 * Wraps a non-blocking eventfd as a wake-up counter and polls it together with a device
 * descriptor. Signal adds one to the counter. Drain reads it, which resets it to zero, so the
 * waiter must drain after kWaitWoken or its next wait returns at once. When eventfd fails, m_fd
 * stays -1 and Signal and Drain do nothing.
 */
#include "platform/wakeup.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

Wakeup::Wakeup() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Wakeup::~Wakeup() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void Wakeup::Signal() {
    const uint64_t one = 1;
    if (m_fd >= 0) {
        // The result is ignored; a write that fails because the counter is full still leaves the
        // descriptor readable.
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
    }
}

void Wakeup::Drain() {
    uint64_t value = 0;
    if (m_fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::read(m_fd, &value, sizeof value);
    }
}

int WaitForDeviceOrWakeup(int deviceFd, const Wakeup& wakeup) {
    // poll skips entries with a negative descriptor, so a deviceFd of -1 waits on the wake-up
    // alone.
    pollfd fds[2] = {{deviceFd, POLLIN, 0}, {wakeup.Descriptor(), POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (fds[1].revents & (POLLERR | POLLNVAL)))
            return -1;
        int flags = 0;
        if (fds[1].revents & POLLIN)
            flags |= kWaitWoken;
        if (fds[0].revents & POLLIN)
            flags |= kWaitDeviceReadable;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            flags |= kWaitDeviceFailed;
        return flags;
    }
}

bool WaitForWakeup(const Wakeup& wakeup, int timeoutMs) {
    pollfd fd{wakeup.Descriptor(), POLLIN, 0};
    return ::poll(&fd, 1, timeoutMs) > 0 && (fd.revents & POLLIN);
}

} // namespace platform
