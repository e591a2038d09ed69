#pragma once

// A pseudo-terminal standing in for a USB serial device: its terminal side is linked as
// DIR/ttyUSB<n>, so that COM n+1 opens it once OXALUNE_DEV_DIR names DIR; the test plays the
// device on the other side. Header-only so that every test program can use it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pseudo_terminal.h"

namespace testsupport {

class PtyDevice {
public:
    /// Links a new pseudo-terminal as dir/ttyUSB<tty>.
    PtyDevice(const std::filesystem::path& dir, int tty) {
        if (!m_pty.Open())
            return;
        m_link = dir / ("ttyUSB" + std::to_string(tty));
        std::error_code ec;
        std::filesystem::create_symlink(m_pty.TerminalPath(), m_link, ec);
    }
    ~PtyDevice() {
        m_pty.HangUp();
        std::error_code ec;
        std::filesystem::remove(m_link, ec);
    }
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    bool IsValid() const { return m_pty.IsOpen(); }
    const std::string& TerminalPath() const { return m_pty.TerminalPath(); }

    /// Sends bytes as the device.
    bool Send(const std::vector<uint8_t>& bytes) { return m_pty.Write(bytes.data(), bytes.size()); }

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
            uint8_t buffer[256];
            const int32_t n = m_pty.Read(buffer, std::min(sizeof buffer, count - bytes.size()),
                                         static_cast<int>(left));
            if (n < 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    /// Pulls the plug: the program's port hangs up.
    void HangUp() { m_pty.HangUp(); }

private:
    platform::PseudoTerminal m_pty;
    std::filesystem::path m_link;
};

} // namespace testsupport
