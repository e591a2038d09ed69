/*
 * Exercises DeviceSession end to end. ConnectedSession opens COM 1 on a pseudo-terminal in a
 * temporary device directory, delivers frames through TakeBytes and Parse as the receive handler
 * and the owner thread would, and checks what lands in the CSampleStore and what FakeHost was
 * asked to do. FakeHost stands in for the owner: it counts queued parses, tracks timer state,
 * keeps the shown status lines and copies every saved recording. Bytes taken by TakeBytes become
 * samples only at a later Parse, so tests pair the two. The free tests at the end check
 * ProgressLines, a failed connect and FormatInts without a port.
 */
#include "device/device_session.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <thread>

#include "../support/fake_sysfs.h"
#include "../support/pty_device.h"
#include "device/device_texts.h"
#include "recording/sample_store.h"

namespace {

using device::DeviceSession;
using device::DeviceTimer;
using testsupport::PtyDevice;
using testsupport::TempDir;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::u16string>;

/// Records what the session asks of its owner.
class FakeHost : public device::DeviceSessionHost {
public:
    FakeHost() = default;

    // Only counted: nothing runs a queued parse by itself, so every test calls Parse explicitly.
    void QueueParse() override { ++parsesQueued; }
    // A timer that was never touched reads false from running, because operator[] inserts a
    // default value.
    void StartTimer(DeviceTimer timer) override {
        running[timer] = true;
        ++starts[timer];
    }
    void StopTimer(DeviceTimer timer) override { running[timer] = false; }
    void ShowStatusLines(const Lines& shown) override { lines = shown; }
    void ClearStatusLines() override { lines.clear(); }
    // Each flag is recorded in order, so tests can tell a reset after an ending header (true) from
    // one at close (false).
    void ResetView(bool clearMessages) override {
        resets.push_back(clearMessages);
        if (clearMessages)
            lines.clear();
    }
    // An empty store returns a default outcome and records nothing. A success returns "Data/rec"
    // plus one '+' per recording saved so far, so the second successful save yields "Data/rec++".
    // That lets GetLastSavedPath be matched to a particular save.
    device::SaveOutcome SaveRecording(const CSampleStore& store) override {
        if (store.GetCount() == 0)
            return {};
        if (session) {
            // The receive thread must never wait for a save.
            const bool free = session->Lock().try_lock();
            if (free)
                session->Lock().unlock();
            savedWithLockFree = savedWithLockFree && free;
        }
        // A failing save returns no path and an error text, and copies nothing into saved.
        if (failSaves)
            return {{}, u"Data/rec.spoR: No space left on device"};
        // The samples are copied by value, because the tests later see the store emptied or reused
        // by the next recording.
        std::vector<Sample> samples;
        for (uint32_t i = 0; i < store.GetCount(); ++i)
            samples.push_back(*store.GetItem(i));
        saved.push_back(samples);
        return {u"Data/rec" + std::u16string(saved.size(), u'+'), {}};
    }

    int parsesQueued = 0;
    std::map<DeviceTimer, bool> running;
    std::map<DeviceTimer, int> starts;
    Lines lines;
    std::vector<bool> resets;
    std::vector<std::vector<Sample>> saved;
    bool failSaves = false;
    // Set by the fixture; tests that build their own session leave it null, which skips the lock
    // check.
    DeviceSession* session = nullptr;
    bool savedWithLockFree = true;
};

/// A session connected to a pseudo-terminal at COM 1.
class ConnectedSession : public ::testing::Test {
protected:
    // The environment variable makes the session look for ports in the temporary directory, where
    // PtyDevice index 0 is the terminal that Connect(1, ...) opens. Connect returns 1 on success,
    // 0 when a port is already open and -1 when the port is missing.
    void SetUp() override {
        ::setenv("OXALUNE_DEV_DIR", m_dir.Path().c_str(), 1);
        m_pty = std::make_unique<PtyDevice>(m_dir.Path(), 0);
        host.session = &session;
        ASSERT_EQ(session.Connect(1, 19200), 1);
    }
    void TearDown() override { ::unsetenv("OXALUNE_DEV_DIR"); }

    /// Delivers bytes as the receive handler would (in chunks of at most 32) and parses.
    bool Feed(const Bytes& bytes) {
        // All pieces are taken before one Parse. Its result is what the tests read as the session
        // asking to finish, for example at the last announced sample or a full store.
        for (size_t i = 0; i < bytes.size(); i += 32)
            session.TakeBytes(bytes.data() + i,
                              static_cast<int32_t>(std::min<size_t>(32, bytes.size() - i)));
        return session.Parse();
    }
    // The first byte is 0xF0 with bit 7 of the pulse in its lowest bit, the second is 0x80 with
    // the pulse's low seven bits, and the third is the SpO2's low seven bits. Example: Data(133,
    // 98) gives 0xF1, 0x85, 0x62, the bytes fed literally in ParsesHeaderAndDataFrames.
    static Bytes Data(int pulse, int spo2) {
        return {static_cast<uint8_t>(0xF0 | ((pulse >> 7) & 1)),
                static_cast<uint8_t>(0x80 | (pulse & 0x7F)), static_cast<uint8_t>(spo2 & 0x7F)};
    }
    static Bytes Cat(std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    // Members are built in declaration order, so store and host exist before session takes
    // references to them, and they are destroyed after it.
    TempDir m_dir;
    std::unique_ptr<PtyDevice> m_pty;
    CSampleStore store;
    FakeHost host;
    DeviceSession session{0, store, host};
};

// Named for the hour 10 and minute 30 that ParsesHeaderAndDataFrames expects the store to read
// from it.
const Bytes kHeader1030 = {0xF2, 0x8A, 0x1E};

TEST_F(ConnectedSession, ConnectShowsWaitingAndStartsRequesting) {
    EXPECT_TRUE(session.IsConnected());
    EXPECT_TRUE(session.IsAwaitingFirstFrame());
    EXPECT_TRUE(host.running[DeviceTimer::kRequest]);
    EXPECT_EQ(host.lines, (Lines{u"Device connected : ", u"waiting for data ..."}));
    ASSERT_TRUE(store.GetReferenceTime()) << "a recording without header is dated from now";
    EXPECT_LE(*store.GetReferenceTime(), std::time(nullptr));
    EXPECT_EQ(session.Connect(1, 19200), 0) << "a port is already open";

    // No frame yet: every tick asks again; the first frame taken ends that.
    session.OnRequestTimer();
    session.OnRequestTimer();
    // Connect followed by one tick yields two request bytes (see the limit test), and two ticks
    // yield four. So each tick writes two 0xF5 bytes, and Connect writes none.
    EXPECT_EQ(m_pty->Receive(4), (Bytes{0xF5, 0xF5, 0xF5, 0xF5}));
    // A header alone stores no sample, so Parse returns false, yet it counts as the first answer.
    EXPECT_FALSE(Feed(kHeader1030));
    EXPECT_FALSE(session.IsAwaitingFirstFrame());
    // With a first frame in, a tick writes nothing, and even a short wait reads no byte.
    session.OnRequestTimer();
    EXPECT_TRUE(m_pty->Receive(1, 100).empty());
}

TEST_F(ConnectedSession, ParsesHeaderAndDataFrames) {
    Feed(Cat({kHeader1030, {0xF0, 0x85, 0x62, 0xF1, 0x85, 0x62}}));
    EXPECT_TRUE(store.HasHeader());
    EXPECT_EQ(store.GetHeaderHour(), 10);
    EXPECT_EQ(store.GetHeaderMinute(), 30);
    ASSERT_EQ(store.GetCount(), 2u);
    EXPECT_EQ(store.GetItem(0)->pulse, 5);
    EXPECT_EQ(store.GetItem(0)->spo2, 98);
    EXPECT_EQ(store.GetItem(1)->pulse, 133);
    EXPECT_EQ(store.GetItem(1)->spo2, 98);
    // No size frame has come, so the progress shows the plain waiting text rather than a
    // percentage or a remaining time.
    EXPECT_EQ(host.lines, (Lines{u"Receiving data", u"Please wait ", u""}));
    EXPECT_TRUE(host.running[DeviceTimer::kProgress]);
    EXPECT_TRUE(host.running[DeviceTimer::kDataTimeout]);
    // Every complete frame was consumed and no partial frame is left, so the receive buffer is
    // empty.
    EXPECT_EQ(session.GetReceiveFill(), 0);
    EXPECT_GT(host.parsesQueued, 0);
}

TEST_F(ConnectedSession, AnyFrameAndAHangUpArmTheDataTimeout) {
    // A header, or a size frame, and then nothing: the session still ends by the timeout.
    const Bytes openings[] = {kHeader1030, {0x80, 0x82, 0x68}};
    for (const Bytes& opening : openings) {
        host.running.clear();
        Feed(opening);
        EXPECT_TRUE(host.running[DeviceTimer::kDataTimeout]) << int(opening[0]);
        session.ClosePort();
        ASSERT_EQ(session.Connect(1, 19200), 1);
    }
    // Unplugged while still requesting: no frame ever came, the hang-up ends the session.
    host.running.clear();
    // A null pointer with count -1 reports the hang-up from the receive thread. Only the following
    // Parse acts on it, and that Parse returns false because no sample was stored.
    session.TakeBytes(nullptr, -1);
    EXPECT_FALSE(host.running[DeviceTimer::kDataTimeout]) << "timers start on the owner's thread";
    EXPECT_FALSE(session.Parse());
    EXPECT_TRUE(host.running[DeviceTimer::kDataTimeout]);
    EXPECT_TRUE(session.HasPortFailed());
}

TEST_F(ConnectedSession, FindsFramesAgainAfterNoiseAndSplits) {
    // Data before any header is not taken, nor does it stop the requests.
    Feed(Data(70, 97));
    EXPECT_EQ(store.GetCount(), 0u);
    EXPECT_TRUE(session.IsAwaitingFirstFrame());
    // The leading 0x00, the 0x00 0xFF after the header and the lone 0x85 between frames are all
    // skipped, so exactly the two Data frames become samples.
    Feed(Cat({{0x00}, kHeader1030, {0x00, 0xFF}, Data(70, 97), {0x85}, Data(71, 96)}));
    EXPECT_EQ(store.GetCount(), 2u);
    // A frame split over two deliveries waits for its last byte.
    Feed({0xF0, 0x85});
    EXPECT_EQ(store.GetCount(), 2u);
    // The two bytes of the split frame stay in the receive buffer until the third arrives.
    EXPECT_EQ(session.GetReceiveFill(), 2);
    Feed({0x62});
    ASSERT_EQ(store.GetCount(), 3u);
    EXPECT_EQ(store.GetItem(2)->pulse, 5);
    EXPECT_EQ(store.GetItem(0)->pulse, 70);
    EXPECT_EQ(store.GetItem(1)->spo2, 96);
}

TEST_F(ConnectedSession, SizeFrameAnnouncesTheEnd) {
    // The device announces the size before the header frame, or after it.
    for (const bool sizeFirst : {true, false}) {
        // All size frames in these tests fit this rule: the low four bits of the first byte,
        // followed by seven bits from each later byte. Here (0x02 << 7) + 0x68 = 256 + 104 = 360,
        // and at three bytes per data frame that is 120 samples.
        const Bytes size = {0x80, 0x82, 0x68}; // 360 bytes: 120 samples
        EXPECT_FALSE(Feed(sizeFirst ? size : kHeader1030));
        EXPECT_FALSE(session.IsAwaitingFirstFrame()) << "a size frame also counts as an answer";
        EXPECT_FALSE(Feed(sizeFirst ? kHeader1030 : size));
        EXPECT_EQ(session.GetExpectedByteCount(), 360u) << sizeFirst;
        EXPECT_FALSE(Feed({0x83, 0x80, 0x00})) << "a second size frame is ignored";
        EXPECT_EQ(session.GetExpectedByteCount(), 360u);
        // Together with the sample at the end of the pass, these 119 reach the announced 120; none
        // may return true before that.
        for (int i = 0; i < 119; ++i)
            ASSERT_FALSE(Feed(Data(60 + i % 50, 95))) << i;
        EXPECT_FALSE(Feed({0x81, 0x80, 0x00})) << "a size frame after samples is ignored";
        EXPECT_EQ(session.GetExpectedByteCount(), 360u);
        EXPECT_TRUE(Feed(Data(61, 94))) << "complete at the 120th sample";
        // Closing and reconnecting gives the next pass a fresh session with nothing announced.
        session.ClosePort();
        ASSERT_EQ(session.Connect(1, 19200), 1);
        EXPECT_EQ(session.GetExpectedByteCount(), 0u) << "a new session starts unannounced";
    }
}

TEST_F(ConnectedSession, LargestSizeFrame) {
    // 0x03 << 14 = 49152.
    Feed({0x83, 0x80, 0x00});
    EXPECT_EQ(session.GetExpectedByteCount(), 49152u);
    session.ClosePort();
    ASSERT_EQ(session.Connect(1, 19200), 1);
    // (0x0F << 14) + (0x7F << 7) + 0x7F = 245760 + 16256 + 127 = 262143, the largest value three
    // such bytes can hold.
    Feed({0x8F, 0xFF, 0x7F});
    EXPECT_EQ(session.GetExpectedByteCount(), 262143u);
}

TEST_F(ConnectedSession, HeaderAfterSamplesSavesAndStartsOver) {
    Bytes stream = kHeader1030;
    for (int i = 0; i < 5; ++i)
        stream = Cat({stream, Data(80 + i, 90 + i)});
    // The second header ends the first recording, so its five samples are saved at once and the
    // view is reset with messages cleared. That header starts nothing, so Data(99, 99) after it is
    // dropped like any data before a header.
    Feed(Cat({stream, kHeader1030, Data(99, 99)}));
    ASSERT_EQ(host.saved.size(), 1u);
    ASSERT_EQ(host.saved[0].size(), 5u);
    EXPECT_EQ(host.saved[0][4].pulse, 84);
    EXPECT_EQ(host.saved[0][4].spo2, 94);
    EXPECT_EQ(session.GetLastSavedPath(), u"Data/rec+");
    EXPECT_EQ(host.resets, (std::vector<bool>{true}));
    EXPECT_EQ(store.GetCount(), 0u) << "the ending header is consumed; data waits for a new one";
    Feed(Cat({kHeader1030, Data(70, 97)}));
    EXPECT_EQ(store.GetCount(), 1u);
}

TEST_F(ConnectedSession, NoByteIsDroppedAndClosingStopsAccepting) {
    // Far more than the old fixed buffer held, taken while nobody parses.
    Bytes stream = kHeader1030;
    // 8000 frames plus the header make 24003 bytes, taken in 751 pieces with no Parse in between.
    for (int i = 0; i < 8000; ++i)
        stream = Cat({stream, Data(40 + i % 200, 70 + i % 31)});
    for (size_t i = 0; i < stream.size(); i += 32)
        session.TakeBytes(stream.data() + i,
                          static_cast<int32_t>(std::min<size_t>(32, stream.size() - i)));
    // The fill equals every byte taken, so nothing is dropped while parsing lags.
    EXPECT_EQ(session.GetReceiveFill(), static_cast<int32_t>(stream.size()));
    EXPECT_EQ(host.parsesQueued, 1) << "one parse is asked for until it has run";
    session.Parse();
    ASSERT_EQ(store.GetCount(), 8000u);
    EXPECT_EQ(store.GetItem(7999)->pulse, 40 + 7999 % 200);

    // Finishing stops all three timers, clears the status lines and refuses bytes until EndFinish.
    session.BeginFinish();
    session.TakeBytes(kHeader1030.data(), 3);
    EXPECT_EQ(session.GetReceiveFill(), 0) << "not accepting while finishing";
    for (const auto timer :
         {DeviceTimer::kRequest, DeviceTimer::kProgress, DeviceTimer::kDataTimeout})
        EXPECT_FALSE(host.running[timer]);
    EXPECT_TRUE(host.lines.empty());
    session.EndFinish();
    session.TakeBytes(kHeader1030.data(), 3);
    EXPECT_EQ(session.GetReceiveFill(), 3);
}

TEST_F(ConnectedSession, AtItsLimitTheReceiveThreadStopsReadingUntilTheParserCatchesUp) {
    constexpr size_t kLimit = 96;
    // Lowers the receive buffer limit so that the 3003-byte stream must wait in the kernel.
    session.SetReceiveLimitForTest(kLimit);
    Bytes stream = kHeader1030;
    for (int i = 0; i < 1000; ++i)
        stream = Cat({stream, Data(40 + i % 200, 70 + i % 31)});
    // The request is written by the receive thread: past it, the thread has purged the line.
    session.OnRequestTimer();
    // The request bytes are written from the receive thread, so reading two of them shows the
    // thread has run and purged the line before the stream is sent.
    ASSERT_EQ(m_pty->Receive(2), (Bytes{0xF5, 0xF5}));
    ASSERT_TRUE(m_pty->Send(stream));
    // Polls done until it holds or 20 seconds pass, yielding in between, then checks once more so
    // a late success still counts.
    const auto within = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return done();
    };
    // The thread reads up to the limit and leaves the rest to the kernel.
    ASSERT_TRUE(within([&] { return session.GetReceiveFill() >= static_cast<int32_t>(kLimit); }));
    EXPECT_FALSE(session.HasRoom());
    // The fill may pass the limit, but by no more than one read chunk.
    EXPECT_LE(session.GetReceiveFill(), static_cast<int32_t>(kLimit + CSerialPort::kChunkSize));
    // Each parse makes room and wakes the thread; nothing is lost on the way.
    ASSERT_TRUE(within([&] {
        session.Parse();
        return store.GetCount() == 1000;
    }));
    // Checking every sample's values proves the bytes held back in the kernel arrived whole and in
    // order.
    for (uint32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(store.GetItem(i)->pulse, 40 + i % 200) << i;
        ASSERT_EQ(store.GetItem(i)->spo2, 70 + i % 31) << i;
    }
}

TEST_F(ConnectedSession, CloseSendsStopSavesAndEmptiesTheStore) {
    Feed(Cat({kHeader1030, Data(70, 97), Data(71, 96)}));
    session.ClosePort();
    // Closing writes three 0xF6 bytes to the device before the port goes away.
    EXPECT_EQ(m_pty->Receive(3), (Bytes{0xF6, 0xF6, 0xF6}));
    EXPECT_FALSE(session.HasPort());
    EXPECT_FALSE(session.IsConnected());
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.saved[0].size(), 2u);
    EXPECT_EQ(session.GetLastSavedPath(), u"Data/rec+");
    EXPECT_EQ(store.GetCount(), 0u);
    // The close resets the view without clearing messages, unlike an ending header, which passes
    // true.
    EXPECT_EQ(host.resets, (std::vector<bool>{false}));
    EXPECT_FALSE(session.Parse()) << "no session: nothing is parsed";
}

TEST_F(ConnectedSession, CloseParsesWhatWasTakenButNotYetParsed) {
    Feed(Cat({kHeader1030, Data(70, 97)}));
    const Bytes late = Cat({Data(71, 96), Data(72, 95)});
    // Taken but not parsed. ClosePort parses them before saving, so the recording holds three
    // samples.
    session.TakeBytes(late.data(), static_cast<int32_t>(late.size()));
    session.ClosePort();
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.saved[0].size(), 3u);
}

TEST_F(ConnectedSession, FullStoreEndsTheSessionAndSaysSo) {
    Feed(kHeader1030);
    const uint32_t capacity = store.GetCapacity();
    Bytes block;
    for (int i = 0; i < 1000; ++i)
        block = Cat({block, Data(60, 90)});
    bool finish = false;
    // Feeds blocks of 1000 samples until Feed reports that the session should finish or the
    // capacity is reached.
    for (uint32_t sent = 0; sent < capacity && !finish; sent += 1000)
        finish = Feed(block);
    EXPECT_EQ(store.GetCount(), capacity);
    EXPECT_TRUE(finish) << "the device still sends: the session ends now, not by the timeout";
    EXPECT_TRUE(session.IsStoreFull());
    EXPECT_EQ(session.GetNotices(),
              (Lines{u"Store full: 87382 samples kept, the rest not taken."}));
    session.ClosePort();
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.saved[0].size(), capacity);
}

TEST_F(ConnectedSession, FewerSamplesThanAnnouncedAreSavedAndTold) {
    Feed(Cat({{0x80, 0x82, 0x68}, kHeader1030})); // 360 bytes: 120 samples
    for (int i = 0; i < 50; ++i)
        Feed(Data(70, 97));
    session.ClosePort();
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.saved[0].size(), 50u);
    // The close still saves the 50 samples and adds a notice comparing them with the 120
    // announced; reconnecting clears the notice.
    EXPECT_EQ(session.GetNotices(), (Lines{u"Received 50 of 120 announced samples."}));
    ASSERT_EQ(session.Connect(1, 19200), 1);
    EXPECT_TRUE(session.GetNotices().empty());
}

TEST_F(ConnectedSession, FailedSavesKeepTheSamplesUntilASaveSucceeds) {
    host.failSaves = true;
    // One recording ends at the next header while the session goes on; the other at the close.
    Feed(Cat({kHeader1030, Data(70, 97), Data(71, 96), kHeader1030, kHeader1030, Data(72, 95)}));
    // The second header ends the two-sample recording, whose save fails, and that header is
    // consumed. The third header starts the next recording, which takes Data(72, 95).
    EXPECT_EQ(store.GetCount(), 1u) << "the next recording goes on";
    // The close fails to save the one-sample recording too. Both are kept in order with their
    // error, and the store is emptied.
    session.ClosePort();
    EXPECT_EQ(store.GetCount(), 0u);
    ASSERT_EQ(session.GetUnsaved().size(), 2u);
    EXPECT_EQ(session.GetUnsaved()[0].store->GetCount(), 2u);
    EXPECT_EQ(session.GetUnsaved()[1].store->GetCount(), 1u);
    EXPECT_EQ(session.GetUnsaved()[0].error, u"Data/rec.spoR: No space left on device");
    EXPECT_TRUE(session.GetLastSavedPath().empty());

    // While saves fail, a retry returns false and keeps both recordings.
    EXPECT_FALSE(session.SaveUnsavedAgain());
    EXPECT_EQ(session.GetUnsaved().size(), 2u);
    host.failSaves = false;
    // One successful retry saves both in their original order, so the last path carries two '+'.
    EXPECT_TRUE(session.SaveUnsavedAgain());
    EXPECT_TRUE(session.GetUnsaved().empty());
    ASSERT_EQ(host.saved.size(), 2u);
    EXPECT_EQ(host.saved[0][1].pulse, 71);
    EXPECT_EQ(host.saved[1][0].pulse, 72);
    EXPECT_EQ(session.GetLastSavedPath(), u"Data/rec++");
    // No save ran while the session lock was held.
    EXPECT_TRUE(host.savedWithLockFree);
}

TEST(DeviceSessionConnect, MissingPortIsReported) {
    TempDir dir;
    ::setenv("OXALUNE_DEV_DIR", dir.Path().c_str(), 1);
    CSampleStore store;
    FakeHost host;
    DeviceSession session(0, store, host);
    // COM 7 has no terminal in the empty directory, so Connect returns -1, starts no timer and
    // shows no line.
    EXPECT_EQ(session.Connect(7, 19200), -1);
    EXPECT_FALSE(session.HasPort());
    EXPECT_FALSE(session.IsConnected());
    EXPECT_TRUE(host.running.empty());
    EXPECT_TRUE(host.lines.empty());
    EXPECT_EQ(device::CantOpenComText(7), u"Can't open COM 7 ! ");
    ::unsetenv("OXALUNE_DEV_DIR");
}

TEST(DeviceSessionProgress, Lines) {
    struct Case {
        uint32_t expected;
        int32_t ticks;
        uint32_t count;
        Lines lines;
    };
    // With an announced size, progress counts samples against expected / 3, so 500 of 3000 / 3 =
    // 1000 is 50% with 12 of 25 bar marks. The remaining times fit remaining samples times ticks
    // per sample, read as seconds. For example, 999 × 2 / 1 = 1998 s = 33 min 18 sec. Likewise
    // 262143 / 3 = 87381 samples: 30000 taken is 34% (8 marks), and 57381 left × 40000 / 30000 =
    // 76508 s = 1275 min 08 sec.
    const Case cases[] = {
        {3000,
         20,
         500,
         {u"Receiving data", u"50%  [>>>>>>>>>>>>=============]",
          u"Remaining time :  0 min 20 sec."}},
        {360,
         2,
         120,
         {u"Receiving data", u"100%  [>>>>>>>>>>>>>>>>>>>>>>>>>]",
          u"Remaining time :  0 min 00 sec."}},
        {3000,
         2,
         1,
         {u"Receiving data", u"00%  [=========================]",
          u"Remaining time : 33 min 18 sec."}},
        {262143,
         40000,
         30000,
         {u"Receiving data", u"34%  [>>>>>>>>=================]",
          u"Remaining time : 1275 min 08 sec."}},
        {0, 1, 5, {u"Receiving data", u"Please wait ..", u""}},
        {0, 6, 5, {u"Receiving data", u"Please wait .......", u""}},
        {0, 7, 5, {u"Receiving data", u"Please wait .", u""}},
    };
    // With nothing announced, the dot count fits ticks % 7 + 1: 1 gives 2, 6 gives 7, and 7 wraps
    // to 1.
    for (const auto& c : cases)
        EXPECT_EQ(DeviceSession::ProgressLines(c.expected, c.ticks, c.count), c.lines)
            << c.expected << " " << c.ticks << " " << c.count;
}

TEST_F(ConnectedSession, ProgressTicks) {
    session.OnProgressTimer();
    // The tick counter does not advance before any frame has arrived.
    EXPECT_EQ(session.GetProgressTicks(), 0) << "nothing received yet";
    Feed(Cat({kHeader1030, Data(70, 97)}));
    session.OnProgressTimer();
    session.OnProgressTimer();
    // Two ticks give three dots, matching ticks % 7 + 1 above.
    EXPECT_EQ(session.GetProgressTicks(), 2);
    EXPECT_EQ(host.lines[1], u"Please wait ...");
}

TEST(DeviceTexts, FormatIntsIsSafeForAnyFormat) {
    using device::FormatInts;
    // Widths, zero padding, left alignment and the plus sign are applied to each %d from the list
    // in order.
    EXPECT_EQ(FormatInts(u"Restzeit : %2d min %02d s.", {3, 7}), u"Restzeit :  3 min 07 s.");
    EXPECT_EQ(FormatInts(u"%d%% %-3d| %+d %5d", {-4, 2, 9, -12}), u"-4% 2  | +9   -12");
    // Conversions it does not handle (%s, %n) stay as text, and a %d with no value left gets 0.
    EXPECT_EQ(FormatInts(u"%s %n %d %d", {1}), u"%s %n 1 0");
    // A lone percent sign at the end is kept as written.
    EXPECT_EQ(FormatInts(u"trailing %", {}), u"trailing %");
}

} // namespace
