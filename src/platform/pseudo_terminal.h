#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

/// A pseudo-terminal seen from the device's side: a program opens its terminal side as if it
/// were a serial device, and whoever holds this object plays the device.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { HangUp(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    /// Creates the pair; the terminal side is raw and held open so that the device side stays
    /// usable while no program has it open.
    bool Open();
    /// Path of the terminal side (/dev/pts/N); empty when not open.
    const std::string& TerminalPath() const { return m_terminalPath; }

    /// Writes all bytes, waiting while the terminal's buffer is full; false when it hung up.
    bool Write(const uint8_t* bytes, size_t length);
    /// Waits at most timeoutMs (-1: no limit) for bytes from the program and reads up to
    /// maximum; the count, 0 when none came, -1 on failure.
    int32_t Read(uint8_t* buffer, size_t maximum, int timeoutMs);
    /// Bytes sent to the program that it has not read yet; -1 when unknown.
    int32_t Unread() const;
    /// Closes both sides: the program's open terminal hangs up.
    void HangUp();
    bool IsOpen() const { return m_device >= 0; }

private:
    int m_device = -1;   // the controlling (device) side
    int m_terminal = -1; // the terminal side, held open
    std::string m_terminalPath;
};

} // namespace platform
