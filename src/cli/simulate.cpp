// oxalune-cli simulate: plays a recording oximeter on a pseudo-terminal linked as DIR/ttyUSB<n>,
// so that the program (with OXALUNE_DEV_DIR=DIR) finds it as COM n+1.
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "platform/pseudo_terminal.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Settings parsed by kRegistrar and copied into the Simulator. The negative defaults switch
// features off: stallAfter and hangupAfter are compared with frame indices that start at 0, and a
// negative announce makes the size frame announce 3 bytes per sample. A timeout of 0 or less sets
// no deadline.
struct SimulateOptions {
    std::string dir;
    int port = 1;
    int samples = 120;
    std::string start = "10:30";
    bool sizeFrame = false;
    long long announce = -1;
    long long baud = 19200;
    bool fast = false;
    bool noise = false;
    bool split = false;
    int stallAfter = -1;
    int stallMs = 0;
    int hangupAfter = -1;
    int recordings = 1;
    bool noHeader = false;
    double timeout = 0;
    std::string sysfs;
};

void Report(const std::string& line) {
    std::cout << line << std::endl;
}

/// The pulse rate and SpO2 of sample i, as documented in the help text.
uint8_t PulseOf(int i) {
    // Stays within 40 to 239. For i = 6: 6 * 37 = 222, and 222 mod 200 = 22, so the pulse is 62.
    // Values above 127 need the eighth bit, which DataFrame carries in the first byte.
    return static_cast<uint8_t>(40 + (i * 37) % 200);
}
uint8_t SpO2Of(int i) {
    // Stays within 70 to 100, so it fits in 7 bits. For i = 3: 39 mod 31 = 8, so the SpO2 is 78.
    return static_cast<uint8_t>(70 + (i * 13) % 31);
}

// Three bytes: 0xF0 with the pulse's eighth bit in its lowest bit, then 0x80 with the pulse's
// lower 7 bits, then the SpO2 as it is, with its high bit clear. For i = 5, pulse 225 and SpO2 73
// give F1 E1 49.
std::vector<uint8_t> DataFrame(int i) {
    const uint8_t pulse = PulseOf(i);
    return {static_cast<uint8_t>(0xF0 | (pulse >> 7)), static_cast<uint8_t>(0x80 | (pulse & 0x7F)),
            SpO2Of(i)};
}

/// Lays out a device tree under root in which ttyUSB<tty> is a bridge (10c4:ea60, serial
/// "SIM<tty>"), as the port search reads it.
bool WriteDeviceTree(const fs::path& root, int tty) {
    std::error_code ec;
    const std::string name = "ttyUSB" + std::to_string(tty);
    // For tty 0 the device folder is devices/simulated/1-1, and the port folder is
    // 1-1/1-1:1.0/ttyUSB0 inside it.
    const std::string usbName = "1-" + std::to_string(tty + 1);
    const fs::path device = root / "devices" / "simulated" / usbName;
    const fs::path port = device / (usbName + ":1.0") / name;
    const fs::path driver = root / "bus" / "usb-serial" / "drivers" / "cp210x";
    const fs::path link = root / "bus" / "usb-serial" / "devices" / name;
    fs::create_directories(port, ec);
    fs::create_directories(driver, ec);
    fs::create_directories(link.parent_path(), ec);
    if (ec)
        return false;
    const std::pair<const char*, std::string> files[] = {{"idVendor", "10c4"},
                                                         {"idProduct", "ea60"},
                                                         {"serial", "SIM" + std::to_string(tty)},
                                                         {"bNumInterfaces", " 1"}};
    for (const auto& [file, text] : files) {
        std::FILE* out = std::fopen((device / file).c_str(), "w");
        if (!out)
            return false;
        std::fprintf(out, "%s\n", text.c_str());
        std::fclose(out);
    }
    // A link left by an earlier run is removed first, because creating a symlink where a path
    // already exists fails.
    fs::remove(port / "driver", ec);
    fs::create_directory_symlink(driver, port / "driver", ec);
    fs::remove(link, ec);
    fs::create_directory_symlink(port, link, ec);
    return !ec;
}

/// Scans the program's bytes for the request (F5 F5) and the stop command (F6 F6 F6).
class CommandScanner {
public:
    // Counts runs of equal bytes. Any other byte resets a run, and the counters survive between
    // calls, so a request split over two reads is still seen. Four F5 bytes in a row count as two
    // requests. Three count as one, with one F5 left pending. An F5 ends an F6 run and the other
    // way round.
    void Feed(const uint8_t* bytes, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t b = bytes[i];
            m_f5 = b == 0xF5 ? m_f5 + 1 : 0;
            m_f6 = b == 0xF6 ? m_f6 + 1 : 0;
            if (m_f5 == 2) {
                ++m_requests;
                m_f5 = 0;
            }
            if (m_f6 == 3) {
                m_stopped = true;
                m_f6 = 0;
            }
        }
    }
    int Requests() const { return m_requests; }
    bool Stopped() const { return m_stopped; }

private:
    int m_f5 = 0;
    int m_f6 = 0;
    int m_requests = 0;
    bool m_stopped = false;
};

class Simulator {
public:
    explicit Simulator(const SimulateOptions& o) : m_o(o) {}

    // Parses the start time, opens the pseudo-terminal, links it as DIR/ttyUSB<port-1>, writes the
    // device tree when asked, then serves. Once Serve returns, whatever its result, the line is
    // hung up and the link removed.
    int Run() {
        int hour = 0, minute = 0;
        char tail = 0;
        // The trailing %c turns any text after the minutes into a third field. So "10:30" gives 2
        // and is accepted, while "10:30x" gives 3 and is refused. The hour must fit in 7 bits,
        // since the header frame sets its high bit.
        if (std::sscanf(m_o.start.c_str(), "%d:%d%c", &hour, &minute, &tail) != 2 || hour < 0 ||
            hour > 127 || minute < 0 || minute > 127) {
            std::cerr << "simulate: --start must read HH:MM\n";
            return cli::kExitUsage;
        }
        if (!m_pty.Open()) {
            std::cerr << "simulate: cannot create a pseudo-terminal\n";
            return cli::kExitFileError;
        }
        m_link = fs::path(m_o.dir) / ("ttyUSB" + std::to_string(m_o.port - 1));
        std::error_code ec;
        fs::create_directories(m_o.dir, ec);
        // Only a symlink is replaced. A regular file of that name makes create_symlink fail, and
        // the run ends with a file error.
        if (fs::is_symlink(m_link, ec))
            fs::remove(m_link, ec);
        fs::create_symlink(m_pty.TerminalPath(), m_link, ec);
        if (ec) {
            std::cerr << "simulate: cannot link " << m_link.string() << ": " << ec.message()
                      << "\n";
            return cli::kExitFileError;
        }
        // Fractions of a second are kept to the millisecond: 1.5 gives 1500 ms. Without a timeout
        // the deadline is the clock's largest time point, which the clock alone never reaches.
        m_deadline = m_o.timeout > 0
                         ? Clock::now() +
                               std::chrono::milliseconds(static_cast<long long>(m_o.timeout * 1000))
                         : Clock::time_point::max();
        if (!m_o.sysfs.empty() && !WriteDeviceTree(m_o.sysfs, m_o.port - 1)) {
            std::cerr << "simulate: cannot write the device tree in " << m_o.sysfs << "\n";
            return cli::kExitFileError;
        }
        Report("ready " + m_link.string() + " -> " + m_pty.TerminalPath());
        const int result = Serve(static_cast<uint8_t>(hour), static_cast<uint8_t>(minute));
        m_pty.HangUp();
        fs::remove(m_link, ec);
        return result;
    }

private:
    // Also true once cli::Interrupted() reports an interrupt, so every loop that checks it ends
    // then too.
    bool TimedOut() const { return cli::Interrupted() || Clock::now() >= m_deadline; }

    /// Reads what the program sent within waitMs; false when the line is gone.
    bool Listen(int waitMs) {
        // Takes at most 64 bytes a call. When several requests arrive in one read, "request" is
        // still printed only once, and "stop" is printed only when the stop command is first seen.
        uint8_t buffer[64];
        const int32_t n = m_pty.Read(buffer, sizeof buffer, waitMs);
        if (n < 0)
            return false;
        const int before = m_commands.Requests();
        const bool stopped = m_commands.Stopped();
        m_commands.Feed(buffer, n);
        if (m_commands.Requests() > before)
            Report("request");
        if (m_commands.Stopped() && !stopped)
            Report("stop");
        return true;
    }

    /// When byte number index of the stream is due on the line.
    Clock::time_point DueOf(long long index) const {
        // 11 bits a byte: start, 8 data, parity, stop.
        return m_sendClockStart + std::chrono::microseconds(index * 11 * 1000000 / m_o.baud);
    }

    /// Sends bytes at the line rate (unless fast), in bursts of what is due within 10 ms.
    bool Send(const std::vector<uint8_t>& bytes) {
        if (m_o.fast)
            return m_pty.Write(bytes.data(), bytes.size());
        if (m_sendClockStart == Clock::time_point())
            m_sendClockStart = Clock::now();
        size_t i = 0;
        while (i < bytes.size()) {
            // Every byte due within the next 10 ms goes out in one write. Byte k is due k * 11 *
            // 1000000 / baud µs after the clock start; at 19200 baud byte 10 is due after 5729 µs.
            // A burst on schedule therefore holds about 18 bytes. Overdue bytes, for example after
            // a slow write, all fall within the horizon and go out together.
            const auto horizon = Clock::now() + std::chrono::milliseconds(10);
            size_t j = i;
            while (j < bytes.size() &&
                   DueOf(m_bytesSent + static_cast<long long>(j - i)) <= horizon)
                ++j;
            // Ahead of schedule: sleep until the next byte is due, then look again.
            if (j == i) {
                std::this_thread::sleep_until(DueOf(m_bytesSent));
                continue;
            }
            if (!m_pty.Write(bytes.data() + i, j - i))
                return false;
            m_bytesSent += static_cast<long long>(j - i);
            i = j;
        }
        return true;
    }

    /// Restarts the line-rate clock (after a pause the device does not catch up).
    void RestartLineClock() {
        // Without this, every byte after a pause would count as overdue, and Send would write them
        // all in one burst.
        m_sendClockStart = Clock::time_point();
        m_bytesSent = 0;
    }

    int Serve(uint8_t hour, uint8_t minute) {
        // Nothing is sent before the first request. The line is polled 100 ms at a time.
        while (m_commands.Requests() == 0) {
            if (TimedOut())
                return Finish(false);
            if (!Listen(100))
                return Finish(false);
        }
        // Frame indices run over all recordings, so the values in the second recording continue
        // from the first instead of repeating.
        const int total = m_o.samples * m_o.recordings;
        for (int i = 0; i < total; ++i) {
            // A recording starts every --samples frames. With 120 samples and 2 recordings, that
            // happens at i = 0 and at i = 120, the second time with afterAnother set. The max
            // guards the modulo when samples is 0; then total is 0 and the loop never runs.
            if (i % std::max(m_o.samples, 1) == 0) {
                if (!StartRecording(hour, minute, i > 0))
                    return Finish(false);
            }
            if (TimedOut())
                return Finish(false);
            if (!Listen(0))
                return Finish(false);
            if (m_commands.Stopped()) {
                Report("sent " + std::to_string(i));
                return Finish(true);
            }
            // Checked before frame i is sent: --hangup-after 5 sends frames 0 to 4 and reports
            // "sent 5".
            if (i == m_o.hangupAfter)
                return HangUp(i);
            if (i == m_o.stallAfter) {
                // The pause starts only once the program has read what came before. The remaining
                // time is spent listening, at least 1 ms a call, and the pause ends early on a
                // stop command or a timeout.
                WaitUntilRead();
                Report("stall " + std::to_string(m_o.stallMs));
                const auto until = Clock::now() + std::chrono::milliseconds(m_o.stallMs);
                while (Clock::now() < until && !m_commands.Stopped() && !TimedOut())
                    Listen(std::max<int>(
                        1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                until - Clock::now())
                                                .count())));
                RestartLineClock();
                if (m_commands.Stopped()) {
                    Report("sent " + std::to_string(i));
                    return Finish(true);
                }
            }
            // Noise goes before frames 3, 10, 17 and so on (0x00) and before frames 5, 16, 27 and
            // so on (0xFF 0x55). Frame 38 gets both: 00 FF 55.
            std::vector<uint8_t> frame;
            // Extra bytes between frames never form a frame with their neighbours: a frame's
            // first byte always has its high bit set, its second byte always has it too.
            if (m_o.noise && i % 7 == 3)
                frame.push_back(0x00);
            if (m_o.noise && i % 11 == 5) {
                frame.push_back(0xFF);
                frame.push_back(0x55);
            }
            const auto data = DataFrame(i);
            // The first piece is any noise plus the two pulse bytes. The SpO2 byte follows as a
            // second write 2 ms later.
            if (m_o.split) {
                frame.insert(frame.end(), data.begin(), data.begin() + 2);
                if (!Send(frame))
                    return Finish(false);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                frame.assign(data.begin() + 2, data.end());
            } else {
                frame.insert(frame.end(), data.begin(), data.end());
            }
            if (!Send(frame))
                return Finish(false);
        }
        if (total == 0 && !StartRecording(hour, minute, false))
            return Finish(false);
        // When --hangup-after equals the total, the line is hung up after every frame has gone out
        // and been read.
        if (m_o.hangupAfter == total)
            return HangUp(total);
        Report("sent " + std::to_string(total));
        // After the last frame the simulator keeps listening until a stop command, a timeout or a
        // closed line.
        while (!m_commands.Stopped()) {
            if (TimedOut() || !Listen(100))
                return Finish(false);
        }
        return Finish(true);
    }

    /// The frames that begin a recording: after an earlier recording a header frame that ends
    /// it, then the size frame (when asked for) and the header frame.
    bool StartRecording(uint8_t hour, uint8_t minute, bool afterAnother) {
        // A start of 10:30 gives F2 8A 1E. For a later recording this same frame is sent once to
        // end the earlier recording, and again, unless --no-header is given, to begin the new one.
        const std::vector<uint8_t> header = {0xF2, static_cast<uint8_t>(0x80 | hour), minute};
        if (afterAnother && !Send(header))
            return false;
        if (m_o.sizeFrame) {
            // The count's eighteen bits are split 4, 7 and 7. For example, 120 samples announce
            // 360, sent as 80 82 68; only the third byte lacks the high bit. The report masks to
            // the same 18 bits, so it shows what the bytes carry even when 3 * samples is larger.
            const long long count = m_o.announce >= 0 ? m_o.announce : 3LL * m_o.samples;
            const std::vector<uint8_t> size = {static_cast<uint8_t>(0x80 | ((count >> 14) & 0x0F)),
                                               static_cast<uint8_t>(0x80 | ((count >> 7) & 0x7F)),
                                               static_cast<uint8_t>(count & 0x7F)};
            if (!Send(size))
                return false;
            Report("size " + std::to_string(count & 0x3FFFF));
        }
        if (m_o.noHeader)
            return true;
        if (!Send(header))
            return false;
        Report("header");
        return true;
    }

    /// Waits (at most 2 s) until the program has read what was sent. Bytes written to the line
    /// take a moment to reach the terminal's queue, where the program reads them.
    void WaitUntilRead() {
        // The whole wait lasts at most about 2.1 s, and it returns then even if bytes are still
        // unread. Unread is polled every 5 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (m_pty.Unread() > 0 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    /// Pulls the plug once the program has read what was sent.
    int HangUp(int sent) {
        // Always ends with success. Run then calls m_pty.HangUp once more and removes the link.
        WaitUntilRead();
        Report("sent " + std::to_string(sent));
        m_pty.HangUp();
        Report("hung up");
        return cli::kExitOk;
    }

    int Finish(bool stopped) {
        // The interrupt is checked before the timeout, because TimedOut is also true after an
        // interrupt.
        if (!stopped)
            Report(cli::Interrupted() ? "interrupted" : (TimedOut() ? "timed out" : "line closed"));
        // A stop command or an interrupt exits with success. A timeout or a closed line exits with
        // a file error.
        return stopped || cli::Interrupted() ? cli::kExitOk : cli::kExitFileError;
    }

    SimulateOptions m_o;
    platform::PseudoTerminal m_pty;
    fs::path m_link;
    CommandScanner m_commands;
    Clock::time_point m_deadline;
    Clock::time_point m_sendClockStart;
    long long m_bytesSent = 0;
};

/// What `oxalune-cli simulate --help` says of the command.
const char* const kHelp =
    "Play an oximeter on a pseudo-terminal linked as DIR/ttyUSB<port-1>: wait for the request 0xF5 "
    "0xF5, send a header frame and the data frames, report the stop command 0xF6 0xF6 0xF6. Sample "
    "i (counted over all recordings) carries pulse 40 + (37 i mod 200) and SpO2 70 + (13 i mod "
    "31). Prints one line per event: ready, request, size, header, stall, sent N, hung up, stop.";

const cli::CommandRegistrar kRegistrar([](CLI::App& parent) {
    // The options live in a shared pointer, so the values CLI parses into stay alive until the
    // command's callback runs.
    auto o = std::make_shared<SimulateOptions>();
    CLI::App* sub = parent.add_subcommand("simulate", kHelp);
    sub->add_option("--dir", o->dir, "directory for the device link (use it as OXALUNE_DEV_DIR)")
        ->required();
    sub->add_option("--port", o->port, "COM number to play (default 1: DIR/ttyUSB0)")
        ->check(CLI::Range(1, 256));
    sub->add_option("--samples", o->samples, "data frames to send (default 120)")
        ->check(CLI::Range(0, 1000000));
    sub->add_option("--start", o->start, "start time of day in the header frame (default 10:30)");
    sub->add_flag("--size-frame", o->sizeFrame,
                  "send a size frame first, announcing 3 bytes per sample");
    sub->add_option("--announce", o->announce, "byte count the size frame announces instead")
        ->check(CLI::Range(0, 262143));
    sub->add_option("--baud", o->baud, "line rate the frames are paced at (default 19200)")
        ->check(CLI::Range(300, 4000000));
    sub->add_flag("--fast", o->fast, "send as fast as the line takes it");
    sub->add_flag("--noise", o->noise, "put stray bytes between some frames");
    sub->add_flag("--split", o->split, "write each frame in two pieces");
    sub->add_option("--stall-after", o->stallAfter, "pause before this data frame")
        ->check(CLI::Range(0, 1000000));
    sub->add_option("--stall-ms", o->stallMs, "length of the pause, ms (default 0)")
        ->check(CLI::Range(0, 3600000));
    sub->add_option("--hangup-after", o->hangupAfter,
                    "hang up once this many data frames were sent and read")
        ->check(CLI::Range(0, 1000000));
    sub->add_option("--recordings", o->recordings,
                    "send this many recordings of --samples each, back to back; each later one "
                    "starts with a header frame that ends the one before (default 1)")
        ->check(CLI::Range(1, 1000));
    sub->add_flag("--no-header", o->noHeader, "send no header frame (only the size frame)");
    sub->add_option("--sysfs", o->sysfs,
                    "also lay out a device tree here that shows the device as a bridge (use it "
                    "as OXALUNE_SYSFS_ROOT)");
    sub->add_option("--timeout", o->timeout, "give up after this many seconds (default: never)")
        ->check(CLI::Range(0.0, 1e6));
    return cli::Command{sub, [o] {
                            const cli::InterruptScope interrupts;
                            return Simulator(*o).Run();
                        }};
});

} // namespace
