#pragma once

// A pseudo-terminal standing in for a USB serial device: its terminal side is linked as
// DIR/ttyUSB<n>, so that COM n+1 opens it once OXALUNE_DEV_DIR names DIR; the test plays the
// device on the other side. Header-only so that every test program can use it.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

class PtyDevice {
public:
    /// Links a new pseudo-terminal as dir/ttyUSB<tty>.
    PtyDevice(const std::filesystem::path& dir, int tty) {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const char* name = ::ptsname(m_master);
        if (!name)
            return;
        m_terminalPath = name;
        // Holding the terminal side open keeps the device side usable whether or not the
        // program has the port open; raw, so nothing is echoed before the program sets it up.
        m_terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        if (m_terminal >= 0 && ::tcgetattr(m_terminal, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_terminal, TCSANOW, &tio);
        }
        m_link = dir / ("ttyUSB" + std::to_string(tty));
        std::error_code ec;
        std::filesystem::create_symlink(m_terminalPath, m_link, ec);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyDevice() {
        HangUp();
        std::error_code ec;
        std::filesystem::remove(m_link, ec);
    }
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    bool IsValid() const { return m_master >= 0 && m_terminal >= 0; }
    const std::string& TerminalPath() const { return m_terminalPath; }

    /// Sends bytes as the device.
    bool Send(const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno == EAGAIN) {
                pollfd p{m_master, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else if (!(n < 0 && errno == EINTR)) {
                return false;
            }
        }
        return true;
    }

    /// Reads what the program sent until count bytes arrived or timeoutMs passed.
    std::vector<uint8_t> Receive(size_t count, int timeoutMs = 5000) {
        std::vector<uint8_t> bytes;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                break;
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            uint8_t buffer[256];
            const ssize_t n =
                ::read(m_master, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n > 0)
                bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    /// Bytes the program has not read yet.
    int Unread() const {
        int count = 0;
        return ::ioctl(m_terminal, FIONREAD, &count) == 0 ? count : -1;
    }

    /// Pulls the plug: both sides close, the program's port hangs up.
    void HangUp() {
        if (m_master >= 0)
            ::close(m_master);
        if (m_terminal >= 0)
            ::close(m_terminal);
        m_master = m_terminal = -1;
    }

private:
    int m_master = -1;
    int m_terminal = -1;
    std::string m_terminalPath;
    std::filesystem::path m_link;
};

} // namespace testsupport
