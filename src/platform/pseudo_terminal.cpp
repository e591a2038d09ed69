/*
 * Plays the device side of a pseudo-terminal pair. Open creates the pair, grants and unlocks it,
 * opens the terminal side itself and sets it raw, then makes the device side non-blocking. Write
 * and Read move bytes over the device descriptor and use poll to wait, while Unread asks the held
 * terminal side how much is still queued. HangUp closes both descriptors and clears the path; Open
 * calls it first, so opening again drops the old pair.
 */
#include "platform/pseudo_terminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

bool PseudoTerminal::Open() {
    HangUp();
    m_device = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_device < 0)
        return false;
    const char* name = nullptr;
    if (::grantpt(m_device) == 0 && ::unlockpt(m_device) == 0)
        name = ::ptsname(m_device);
    if (name)
        m_terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    // Any failure from here on, a missing name included, ends in HangUp, so a half-made pair never
    // stays open.
    if (m_terminal < 0 || ::tcgetattr(m_terminal, &tio) != 0) {
        HangUp();
        return false;
    }
    // Raw from the start, so nothing is echoed back before the program sets the line up.
    ::cfmakeraw(&tio);
    ::tcsetattr(m_terminal, TCSANOW, &tio);
    ::fcntl(m_device, F_SETFL, ::fcntl(m_device, F_GETFL) | O_NONBLOCK);
    m_terminalPath = name;
    return true;
}

bool PseudoTerminal::Write(const uint8_t* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        if (m_device < 0)
            return false;
        const ssize_t n = ::write(m_device, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The device side is non-blocking, so a full buffer gives EAGAIN; waiting up to 50 ms
            // before trying again keeps the loop from spinning.
            pollfd p{m_device, POLLOUT, 0};
            ::poll(&p, 1, 50);
        } else if (!(n < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

int32_t PseudoTerminal::Read(uint8_t* buffer, size_t maximum, int timeoutMs) {
    if (m_device < 0)
        return -1;
    pollfd p{m_device, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    if (ready == 0)
        return 0;
    const ssize_t n = ::read(m_device, buffer, maximum);
    if (n < 0)
        return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    return static_cast<int32_t>(n);
}

int32_t PseudoTerminal::Unread() const {
    int count = 0;
    if (m_terminal < 0 || ::ioctl(m_terminal, FIONREAD, &count) != 0)
        return -1;
    return count;
}

void PseudoTerminal::HangUp() {
    if (m_device >= 0)
        ::close(m_device);
    if (m_terminal >= 0)
        ::close(m_terminal);
    m_device = m_terminal = -1;
    m_terminalPath.clear();
}

} // namespace platform
