// The device byte stream, delivered in pieces of varying size (the first input byte seeds the
// piece sizes) to a device session connected to a pseudo-terminal. Invariant: after every
// parse the session agrees with a small model of the protocol written from its frame layout:
// the samples held, the recordings saved, the announced byte count, whether a frame is still
// awaited and whether the session is to finish.

#include "device/device_session.h"
#include "fuzz_util.h"
#include "platform/pseudo_terminal.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Samples = std::vector<std::pair<std::uint8_t, std::uint8_t>>; // pulse, SpO2

/// The protocol as the device speaks it: three-byte frames found again after noise by their
/// high bits, a header frame starting (or, with samples held, ending) a recording, a size frame
/// announcing the bytes of the data frames of a recording not yet begun.
class Model {
public:
    explicit Model(std::uint32_t capacity) : m_capacity(capacity) {}

    /// Parses what has arrived; true when the session is to finish.
    bool Feed(const std::uint8_t* bytes, std::size_t count) {
        m_pending.insert(m_pending.end(), bytes, bytes + count);
        std::size_t p = 0;
        while (m_pending.size() >= p + 3 && !m_full) {
            const std::uint8_t* f = &m_pending[p];
            const bool wellFormed =
                (f[0] == 0xF0 || f[0] == 0xF1 || f[0] == 0xF2 || (f[0] >= 0x80 && f[0] <= 0x8F)) &&
                (f[1] & 0x80) != 0 && (f[2] & 0x80) == 0;
            if (!wellFormed) {
                ++p;
            } else if (f[0] == 0xF2) {
                if (!samples.empty()) {
                    saved.push_back(samples);
                    samples.clear();
                    m_header = false;
                    expected = 0;
                } else {
                    m_header = true;
                    awaiting = false;
                }
                p += 3;
            } else if (f[0] <= 0x8F) {
                if (expected == 0 && samples.empty())
                    expected = ((f[0] & 0x0Fu) << 14) | ((f[1] & 0x7Fu) << 7) | f[2];
                awaiting = false;
                p += 3;
            } else if (!m_header) {
                ++p;
            } else if (samples.size() >= m_capacity) {
                m_full = true;
                p += 3;
            } else {
                samples.emplace_back(static_cast<std::uint8_t>(((f[0] & 1) << 7) | (f[1] & 0x7F)),
                                     static_cast<std::uint8_t>(f[2] & 0x7F));
                awaiting = false;
                p += 3;
            }
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(p));
        if (m_full)
            m_pending.clear();
        return m_full || (expected != 0 && samples.size() * 3 >= expected);
    }

    Samples samples;
    std::vector<Samples> saved;
    std::uint32_t expected = 0;
    bool awaiting = true;

private:
    std::uint32_t m_capacity;
    std::vector<std::uint8_t> m_pending;
    bool m_header = false;
    bool m_full = false;
};

class Host : public device::DeviceSessionHost {
public:
    void QueueParse() override {}
    void StartTimer(device::DeviceTimer) override {}
    void StopTimer(device::DeviceTimer) override {}
    void ShowStatusLines(const std::vector<std::u16string>&) override {}
    void ClearStatusLines() override {}
    void ResetView(bool) override {}
    device::SaveOutcome SaveRecording(const CSampleStore& store) override {
        if (store.GetCount() == 0)
            return {};
        Samples samples;
        for (std::uint32_t i = 0; i < store.GetCount(); ++i)
            samples.emplace_back(store.GetItem(i)->pulse, store.GetItem(i)->spo2);
        saved.push_back(samples);
        return {u"saved", {}};
    }
    std::vector<Samples> saved;
};

Samples Held(const CSampleStore& store) {
    Samples samples;
    for (std::uint32_t i = 0; i < store.GetCount(); ++i)
        samples.emplace_back(store.GetItem(i)->pulse, store.GetItem(i)->spo2);
    return samples;
}

/// The device: a pseudo-terminal linked as ttyUSB0 in a folder named by OXALUNE_DEV_DIR, made
/// once for the whole run.
struct Device {
    Device() {
        static fuzz::ScratchDir dir;
        if (!terminal.Open())
            std::abort();
        std::filesystem::create_symlink(terminal.TerminalPath(), dir / "ttyUSB0");
        ::setenv("OXALUNE_DEV_DIR", dir.Path().c_str(), 1);
    }
    platform::PseudoTerminal terminal;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Device device;
    if (size < 1)
        return 0;
    unsigned seed = data[0];
    ++data;
    --size;

    CSampleStore store;
    Host host;
    device::DeviceSession session(0, store, host);
    FUZZ_CHECK(session.Connect(1, 19200) == 1);
    Model model(store.GetCapacity());
    for (std::size_t at = 0; at < size;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t piece = std::min<std::size_t>(1 + (seed >> 16) % 8, size - at);
        session.TakeBytes(data + at, static_cast<std::int32_t>(piece));
        const bool finish = session.Parse();
        const bool modelFinish = model.Feed(data + at, piece);
        at += piece;
        FUZZ_CHECK(finish == modelFinish);
        FUZZ_CHECK(Held(store) == model.samples);
        FUZZ_CHECK(host.saved == model.saved);
        FUZZ_CHECK(session.GetExpectedByteCount() == model.expected);
        FUZZ_CHECK(session.IsAwaitingFirstFrame() == model.awaiting);
        if (finish)
            break; // the owner ends the session here
    }
    return 0;
}
