/*
 * Tests the serial port layer with pseudo-terminals standing in for USB serial devices: how COM
 * numbers map to device paths, how termios settings are built, that a write gives up after its
 * timeout, and how CSerialPort opens, hands received bytes to its event sink from its receive
 * thread, writes through that thread, reacts to a hang-up and sleeps while idle. DevDir points the
 * device directory at a temporary folder that PtyDevice is also given, so the port opens the pty
 * as if it were a real device. RecordingSink records every delivery under a mutex and lets a test
 * wait for deliveries or hold the first back.
 */
#include "device/serial_port.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <termios.h>
#include <unistd.h>

#include "../support/fake_sysfs.h"
#include "../support/pty_device.h"
#include "device/discovery.h"

namespace {

using namespace std::chrono_literals;
using testsupport::PtyDevice;
using testsupport::TempDir;

/// Points COM numbers at a temporary directory for the life of the object.
class DevDir {
public:
    // The variable is process-wide, so only one DevDir may be alive at a time; the destructor
    // unsets it rather than restoring an earlier value.
    DevDir() { ::setenv("OXALUNE_DEV_DIR", m_dir.Path().c_str(), 1); }
    ~DevDir() { ::unsetenv("OXALUNE_DEV_DIR"); }
    const std::filesystem::path& Path() const { return m_dir.Path(); }

private:
    TempDir m_dir;
};

/// Records what the receive thread delivers.
class RecordingSink : public PortEventSink {
public:
    // Runs on the receive thread. With holding on, the first delivery sets m_held, wakes the test
    // and then blocks the receive thread inside the callback until Release, so later bytes pile up
    // in the port's input queue.
    void OnPortData(int32_t slot, const uint8_t* data, int32_t count) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_holdFirst && m_chunks.empty()) {
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_holdFirst; });
        }
        m_slot = slot;
        // Every delivery's count is kept, including 0 and the -1 of a failed wait, so tests can
        // check the exact chunking.
        m_chunks.push_back(count);
        if (count > 0)
            m_bytes.insert(m_bytes.end(), data, data + count);
        m_changed.notify_all();
    }
    void OnWaitError(int32_t) override {}

    /// Makes the first delivery wait until Release.
    void HoldFirst() { m_holdFirst = true; }
    /// Waits (at most 5 s) until the first delivery is being held.
    bool WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // With a predicate, wait_for returns the predicate's last value, so false means 5 s passed
        // with no delivery held.
        return m_changed.wait_for(lock, 5s, [this] { return m_held; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdFirst = false;
        m_changed.notify_all();
    }
    /// Waits (at most 5 s) until pred holds over the recorded chunks and bytes.
    template <typename Pred> bool WaitFor(Pred pred) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // pred is evaluated under the lock, so it sees chunks and bytes from whole deliveries
        // only.
        return m_changed.wait_for(lock, 5s, [&] { return pred(m_chunks, m_bytes); });
    }
    std::vector<int32_t> Chunks() {
        // Returns a copy taken under the lock, so the test never reads while the receive thread
        // appends.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_chunks;
    }
    std::vector<uint8_t> Bytes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bytes;
    }
    int32_t Slot() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_slot;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Written by HoldFirst without the lock, so HoldFirst must be called before the port's thread
    // starts.
    bool m_holdFirst = false;
    // Set once the first delivery is blocked; it never goes back to false.
    bool m_held = false;
    // Slot of the latest delivery; -1 until one arrives.
    int32_t m_slot = -1;
    std::vector<int32_t> m_chunks;
    std::vector<uint8_t> m_bytes;
};

using Chunks = std::vector<int32_t>;
using Bytes = std::vector<uint8_t>;

/// Waits until the receive thread has started (it purges the port as it starts, so the device
/// may only talk after that): a request that the thread wrote proves it.
void Handshake(CSerialPort& port, PtyDevice& pty) {
    const uint8_t request[] = {0xF5, 0xF5};
    // SendData hands the bytes to the receive thread, so their arrival at the pty shows that
    // thread is running its loop.
    ASSERT_TRUE(port.SendData(request, 2));
    ASSERT_EQ(pty.Receive(2), (Bytes{0xF5, 0xF5}));
}

TEST(ComDevicePath, NamesTheNthUsbSerialDevice) {
    ::unsetenv("OXALUNE_DEV_DIR");
    // COM numbers start at 1 and map to ttyUSB devices numbered from 0; zero and negative numbers
    // name no device and give an empty path.
    EXPECT_EQ(platform::ComDevicePath(1), "/dev/ttyUSB0");
    EXPECT_EQ(platform::ComDevicePath(10), "/dev/ttyUSB9");
    EXPECT_EQ(platform::ComDevicePath(0), "");
    EXPECT_EQ(platform::ComDevicePath(-3), "");
    ::setenv("OXALUNE_DEV_DIR", "/tmp/sim/", 1);
    // A set directory replaces /dev, and its trailing slash is not doubled.
    EXPECT_EQ(platform::ComDevicePath(4), "/tmp/sim/ttyUSB3");
    ::setenv("OXALUNE_DEV_DIR", "", 1);
    // An empty value counts as unset and falls back to /dev.
    EXPECT_EQ(platform::ComDevicePath(2), "/dev/ttyUSB1");
    ::unsetenv("OXALUNE_DEV_DIR");
}

TEST(SerialDevice, LineSettings) {
    struct Case {
        uint8_t parity;
        tcflag_t set;
        tcflag_t clear;
        bool check;
    };
    // CMSPAR turns the odd/even choice into a fixed parity bit: mark with PARODD, space without
    // it.
    const Case cases[] = {
        {platform::kParityNone, 0, PARENB | PARODD | CMSPAR, false},
        {platform::kParityOdd, PARENB | PARODD, CMSPAR, true},
        {platform::kParityEven, PARENB, PARODD | CMSPAR, true},
        {platform::kParityMark, PARENB | PARODD | CMSPAR, 0, true},
        {platform::kParitySpace, PARENB | CMSPAR, PARODD, true},
    };
    // A cooked terminal holding every flag the raw settings must clear, plus seven data bits, two
    // stop bits and hardware flow control, so each expectation below shows a change or a kept
    // value.
    termios cooked{};
    cooked.c_iflag = ICRNL | IXON | INPCK | IGNPAR;
    cooked.c_lflag = ICANON | ECHO | ISIG;
    cooked.c_oflag = OPOST;
    cooked.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS;
    for (const auto& c : cases) {
        termios tio = cooked;
        ASSERT_TRUE(platform::MakeLineSettings(tio, 19200, 8, c.parity, platform::kOneStopBit));
        EXPECT_EQ(tio.c_cflag & c.set, c.set) << int(c.parity);
        EXPECT_EQ(tio.c_cflag & c.clear, 0u) << int(c.parity);
        // A byte with a parity or framing error is dropped rather than read as a made-up 0x00,
        // and no marking bytes are put in front of it.
        EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.check) << int(c.parity);
        EXPECT_EQ((tio.c_iflag & IGNPAR) != 0, c.check) << int(c.parity);
        EXPECT_EQ(tio.c_iflag & PARMRK, 0u);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
        EXPECT_NE(tio.c_cflag & CRTSCTS, 0u) << "flow control stays as the driver had it";
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | ICRNL), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        // VMIN and VTIME of 0 make read return at once with whatever is queued instead of waiting.
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
        EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B19200));
        EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B19200));
    }
    termios tio = cooked;
    EXPECT_TRUE(
        platform::MakeLineSettings(tio, 9600, 7, platform::kParityNone, platform::kTwoStopBits));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    // Each call makes one value unsupported: rate 12345, nine data bits, parity code 5, stop bits
    // 3; any one makes MakeLineSettings return false.
    EXPECT_FALSE(platform::MakeLineSettings(tio, 12345, 8, platform::kParityOdd, 0));
    EXPECT_FALSE(platform::MakeLineSettings(tio, 19200, 9, platform::kParityOdd, 0));
    EXPECT_FALSE(platform::MakeLineSettings(tio, 19200, 8, 5, 0));
    EXPECT_FALSE(platform::MakeLineSettings(tio, 19200, 8, platform::kParityOdd, 3));

    // Applied to a terminal: raw and at the rate asked for.
    TempDir dir;
    PtyDevice pty(dir.Path(), 0);
    platform::SerialDevice device;
    ASSERT_TRUE(device.Open(pty.TerminalPath()));
    ASSERT_TRUE(device.ApplyLineSettings(19200, 8, platform::kParityOdd, 0));
    ASSERT_EQ(::tcgetattr(device.Descriptor(), &tio), 0);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(tio.c_iflag & INPCK, 0u);
    EXPECT_NE(tio.c_iflag & IGNPAR, 0u);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B19200));
}

TEST(SerialDevice, WriteGivesUpAfterItsTimeout) {
    TempDir dir;
    PtyDevice pty(dir.Path(), 0);
    platform::SerialDevice device;
    ASSERT_TRUE(device.Open(pty.TerminalPath()));
    ASSERT_TRUE(device.ApplyLineSettings(19200, 8, platform::kParityOdd, 0));
    // Nobody reads the other side: the terminal's buffers fill up and the write stops short.
    const std::vector<uint8_t> block(1 << 20, 0x55);
    const auto start = std::chrono::steady_clock::now();
    // The timeout is in milliseconds; the return value is the number of bytes written before
    // giving up.
    const size_t written = device.Write(block.data(), block.size(), 200);
    EXPECT_LT(written, block.size());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

TEST(SerialPort, OpenFailsForMissingAndBusyPorts) {
    DevDir dev;
    RecordingSink sink;
    {
        // No pty exists for COM 1 yet, so the open fails, no thread starts and every call below
        // reports failure or zero.
        CSerialPort missing(0, 1, &sink, 19200);
        EXPECT_FALSE(missing.IsOpen());
        EXPECT_FALSE(missing.IsThreadRunning());
        const uint8_t request[] = {0xF5, 0xF5};
        EXPECT_FALSE(missing.SendData(request, 2));
        uint8_t buffer[32];
        EXPECT_EQ(missing.ReadData(buffer, 32), 0);
        EXPECT_EQ(missing.GetInQueue(), 0);
        EXPECT_FALSE(missing.WriteData(request, 2));
        missing.ClosePort();
    }
    PtyDevice pty(dev.Path(), 0);
    {
        CSerialPort first(0, 1, &sink, 19200);
        ASSERT_TRUE(first.IsOpen());
        EXPECT_TRUE(first.IsThreadRunning());
        // While first holds the device it counts as not openable, and a second port on the same
        // COM number fails to open.
        EXPECT_FALSE(device::IsPortOpenable(1)) << "in use";
        CSerialPort second(0, 1, &sink, 19200);
        EXPECT_FALSE(second.IsOpen());
    }
    EXPECT_TRUE(device::IsPortOpenable(1)) << "free again";
    // 12345 is not a supported rate, so the open fails after finding the device and must let go of
    // it again.
    CSerialPort unsupportedRate(0, 1, &sink, 12345);
    EXPECT_FALSE(unsupportedRate.IsOpen());
    EXPECT_TRUE(device::IsPortOpenable(1)) << "a failed open leaves nothing held";
}

TEST(SerialPort, DeliversReceivedBytesInChunksOf32) {
    struct Case {
        size_t size;
        Chunks chunks;
    };
    // Deliveries hold at most 32 bytes: 70 = 32 + 32 + 6, while 64, an exact multiple, ends with a
    // delivery of 0 bytes.
    for (const Case& c : {Case{70, {32, 32, 6}}, Case{64, {32, 32, 0}}}) {
        DevDir dev;
        PtyDevice pty(dev.Path(), 0);
        RecordingSink sink;
        sink.HoldFirst();
        CSerialPort port(0, 1, &sink, 19200);
        ASSERT_TRUE(port.IsOpen());
        Handshake(port, pty);
        // The single byte 0x01 causes the first delivery, which the sink holds.
        ASSERT_TRUE(pty.Send({0x01}));
        ASSERT_TRUE(sink.WaitUntilHeld());
        // While the first delivery is held, queue the whole block so that one wake-up finds it.
        Bytes block(c.size);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<uint8_t>(i + 2);
        ASSERT_TRUE(pty.Send(block));
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Release only once the driver reports the whole block queued, so one wake-up of the
        // receive thread reads all of it.
        while (port.GetInQueue() < static_cast<int32_t>(c.size) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        sink.Release();
        ASSERT_TRUE(sink.WaitFor([&](const Chunks& chunks, const Bytes&) {
            return chunks.size() >= 1 + c.chunks.size();
        }));
        Chunks expected{1};
        expected.insert(expected.end(), c.chunks.begin(), c.chunks.end());
        EXPECT_EQ(sink.Chunks(), expected) << c.size;
        Bytes all{0x01};
        all.insert(all.end(), block.begin(), block.end());
        EXPECT_EQ(sink.Bytes(), all);
        // The slot is the first constructor argument, passed back with every delivery.
        EXPECT_EQ(sink.Slot(), 0);
    }
}

TEST(SerialPort, SendDataWritesThroughTheReceiveThreadInOrder) {
    DevDir dev;
    PtyDevice pty(dev.Path(), 0);
    RecordingSink sink;
    CSerialPort port(0, 1, &sink, 19200);
    ASSERT_TRUE(port.IsOpen());
    const uint8_t request[] = {0xF5, 0xF5};
    const uint8_t stop[] = {0xF6, 0xF6, 0xF6};
    EXPECT_TRUE(port.SendData(request, 2));
    EXPECT_TRUE(port.SendData(stop, 3));
    // A zero-length send is refused.
    EXPECT_FALSE(port.SendData(stop, 0));
    // Both sends reach the device whole and in the order they were made.
    EXPECT_EQ(pty.Receive(5), (Bytes{0xF5, 0xF5, 0xF6, 0xF6, 0xF6}));
    // Receiving still works after writes.
    ASSERT_TRUE(pty.Send({0xF2, 0x8A, 0x1E}));
    EXPECT_TRUE(sink.WaitFor([](const Chunks&, const Bytes& b) { return b.size() == 3; }));
}

TEST(SerialPort, HangUpEndsTheThreadWithOneFailureDelivery) {
    DevDir dev;
    PtyDevice pty(dev.Path(), 0);
    RecordingSink sink;
    // Slot 3 lets the test see that the failure delivery carries the port's own slot.
    CSerialPort port(3, 1, &sink, 19200);
    ASSERT_TRUE(port.IsOpen());
    Handshake(port, pty);
    ASSERT_TRUE(pty.Send({0xF0, 0x85, 0x62}));
    ASSERT_TRUE(sink.WaitFor([](const Chunks&, const Bytes& b) { return b.size() == 3; }));
    pty.HangUp();
    // After the hang-up the wait fails and the sink gets a delivery with count -1.
    ASSERT_TRUE(sink.WaitFor([](const Chunks& c, const Bytes&) { return c.back() == -1; }));
    EXPECT_EQ(sink.Slot(), 3);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (port.IsThreadRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_FALSE(port.IsThreadRunning());
    const uint8_t stop[] = {0xF6, 0xF6, 0xF6};
    EXPECT_FALSE(port.SendData(stop, 3)) << "no thread to write";
    const auto chunks = sink.Chunks();
    // Exactly one -1: the thread reports the failure once and stops instead of retrying.
    EXPECT_EQ(std::count(chunks.begin(), chunks.end(), -1), 1);
}

} // namespace

namespace {

/// CPU ticks and context switches of one thread of this process.
struct ThreadUsage {
    // The defaults stay when the stat file cannot be read or parsed.
    char state = '?';
    long long cpuTicks = -1;
    long long switches = -1;
};

ThreadUsage UsageOf(const std::string& tid) {
    ThreadUsage usage;
    std::ifstream stat("/proc/self/task/" + tid + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The thread name in parentheses may hold spaces or ')', so parsing starts after the last ')';
    // close + 2 skips ") " so the first token read is field 3.
    const auto close = content.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(content.substr(close + 2));
        std::string field;
        long long utime = 0, stime = 0;
        // Fields after the name: state is field 3; utime and stime are fields 14 and 15.
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 3)
                usage.state = field[0];
            if (i == 14)
                utime = std::stoll(field);
            if (i == 15)
                stime = std::stoll(field);
        }
        // utime and stime are in clock ticks; their sum is the thread's whole CPU time so far.
        usage.cpuTicks = utime + stime;
    }
    std::ifstream status("/proc/self/task/" + tid + "/status");
    std::string line;
    // Voluntary and involuntary switches are added together, so any wake-up counts.
    usage.switches = 0;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            usage.switches += std::stoll(line.substr(line.find(':') + 1));
    }
    return usage;
}

/// The ids of this process's threads other than the calling one.
std::vector<std::string> OtherThreads() {
    std::vector<std::string> tids;
    // /proc/self/task has one entry per thread of the process, named by its thread id.
    const std::string self = std::to_string(::gettid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string tid = entry.path().filename().string();
        if (tid != self)
            tids.push_back(tid);
    }
    return tids;
}

} // namespace

TEST(SerialPort, IdleReceiveThreadBlocks) {
    DevDir dev;
    PtyDevice pty(dev.Path(), 0);
    RecordingSink sink;
    const auto before = OtherThreads();
    CSerialPort port(0, 1, &sink, 19200);
    ASSERT_TRUE(port.IsOpen());
    Handshake(port, pty);
    std::string receiver;
    // The thread that is new since before the port was built is taken as the receive thread.
    for (const auto& tid : OtherThreads())
        if (std::find(before.begin(), before.end(), tid) == before.end())
            receiver = tid;
    ASSERT_FALSE(receiver.empty());
    // The thread may still be on its way back into its wait after the handshake.
    const auto settle = std::chrono::steady_clock::now() + 5s;
    // 'S' is the /proc state letter for an interruptible sleep, where a thread blocked waiting for
    // data sits.
    while (UsageOf(receiver).state != 'S' && std::chrono::steady_clock::now() < settle)
        std::this_thread::yield();
    const ThreadUsage start = UsageOf(receiver);
    // Measuring idleness needs an idle stretch: nothing here waits for the thread.
    std::this_thread::sleep_for(300ms);
    const ThreadUsage end = UsageOf(receiver);
    // One switch may still be the thread settling into its wait; a thread that polls or spins
    // would show one every few milliseconds.
    EXPECT_LE(end.switches - start.switches, 1) << "the receive thread woke while nothing happened";
    // One tick allows for the counter moving at the edge of the measured stretch.
    EXPECT_LE(end.cpuTicks - start.cpuTicks, 1);
    // And it still answers at once.
    ASSERT_TRUE(pty.Send({0xF2, 0x8A, 0x1E}));
    EXPECT_TRUE(sink.WaitFor([](const Chunks&, const Bytes& b) { return b.size() == 3; }));
}
