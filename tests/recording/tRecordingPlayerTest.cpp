// Playback in the recording's own time: every record in order, seek, pause,
// speed, loop, a damaged chunk skipped, and a sink too slow for the speed
// asked for is said, not hidden.
#include "RecordingTestSupport.h"

#include "recording/tRecorder.h"
#include "recording/tRecordingPlayer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace RecordingTest;

namespace {

class tSink : public iPlaybackSink
{
public:
    void PlayRecord(const tRecord& record, bool seeked) override
    {
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        std::lock_guard<std::mutex> g(lock);
        records.push_back(record);
        seeks.push_back(seeked);
        changed.notify_all();
    }
    // Looks again on every record and every 10 ms, for conditions of the
    // player's that no record announces (the end).
    template <typename Pred> bool waitFor(Pred pred, int seconds = 60)
    {
        std::unique_lock<std::mutex> g(lock);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            changed.wait_for(g, std::chrono::milliseconds(10));
        }
        return true;
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> g(lock);
        return records.size();
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<tRecord> records;
    std::vector<bool> seeks;
    std::chrono::microseconds delay{0};
};

} // namespace

TEST(RecordingPlayer, PlaysEveryRecordInOrderInTheRecordingsTime)
{
    tTempDir dir;
    const auto records = makeRecords(3.2);
    writeRecording(dir / "play.rrec", records);
    tSink sink;
    tRecordingPlayer player(sink);
    ASSERT_TRUE(player.open(dir / "play.rrec")) << player.error();
    EXPECT_FALSE(player.playing());
    EXPECT_FALSE(player.setSpeed(3));
    EXPECT_FALSE(player.setSpeed(32));
    ASSERT_TRUE(player.setSpeed(16));
    const auto started = std::chrono::steady_clock::now();
    player.play();
    ASSERT_TRUE(sink.waitFor([&] { return sink.records.size() == records.size(); }));
    const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(sink.waitFor([&] { return player.ended(); }));
    EXPECT_FALSE(player.playing());
    // Not faster than 16 times the recording (a lower bound holds on any load).
    const double recorded_s = double(records.back().time_us - records.front().time_us) / 1e6;
    EXPECT_GE(wall_s, recorded_s / 16 * 0.95);
    std::lock_guard<std::mutex> g(sink.lock);
    for (std::size_t i = 0; i < records.size(); ++i)
        ASSERT_TRUE(sameRecord(records[i], sink.records[i])) << i;
    EXPECT_TRUE(sink.seeks.front());
    EXPECT_EQ(std::count(sink.seeks.begin(), sink.seeks.end(), true), 1);
    EXPECT_EQ(player.position_us(), records.back().time_us);
}

// A seek lands on the first record at or after the time asked: well within
// one revolution (1.25 s at 48 rpm).
TEST(RecordingPlayer, SeekLandsAtTheTimeAsked)
{
    tTempDir dir;
    const auto records = makeRecords(6.0);
    writeRecording(dir / "seek.rrec", records);
    tSink sink;
    tRecordingPlayer player(sink);
    ASSERT_TRUE(player.open(dir / "seek.rrec"));
    ASSERT_TRUE(player.setSpeed(16));
    for (double at_s : {4.5, 1.0, 2.75}) {
        SCOPED_TRACE(at_s);
        player.pause();
        const std::size_t before = sink.count();
        const int64_t target = player.start_us() + int64_t(at_s * 1e6);
        player.seek(target);
        player.play();
        ASSERT_TRUE(sink.waitFor([&] { return sink.records.size() > before + 40; }));
        std::lock_guard<std::mutex> g(sink.lock);
        // A record under way when paused may still come; the seek's first is marked.
        std::size_t at = before;
        while (at < sink.seeks.size() && !sink.seeks[at])
            ++at;
        ASSERT_LE(at, before + 1);
        // The reports in force then come first, no spoke among them.
        while (at < sink.records.size() && sink.records[at].time_us < target) {
            EXPECT_NE(sink.records[at].type, eRecordType::Spoke);
            ++at;
        }
        ASSERT_LT(at, sink.records.size());
        const tRecord& first = sink.records[at];
        EXPECT_GE(first.time_us, target);
        EXPECT_LT(first.time_us - target, 1250000);
        // It is the very record the recording has there.
        const auto expected = std::find_if(records.begin(), records.end(),
                                           [&](const tRecord& r) { return r.time_us >= target; });
        EXPECT_TRUE(sameRecord(*expected, first));
    }
}

// Whatever played before, a seek hands over the state in force at the time
// sought: the state reports, the live targets (not one lost before), own
// ship, as the recorder kept them at the head of each chunk.
TEST(RecordingPlayer, SeekRestoresTheStateInForceThen)
{
    tTempDir dir;
    const fs::path path = dir / "state.rrec";
    const double spokesPerSecond = 2048 * 48 / 60.0;
    const int64_t start = 1797300000000000;
    auto at = [&](double s) { return start + int64_t(s * 1e6); };
    constexpr unsigned kTargetEvery = 409;
    {
        tRecorder recorder({}, 64);
        ASSERT_TRUE(recorder.start(path, testHeader()));
        const unsigned total = unsigned(6.0 * spokesPerSecond);
        for (unsigned i = 0; i < total; ++i) {
            const double s = i / spokesPerSecond;
            const int64_t t = at(s);
            if (i % unsigned(2 * spokesPerSecond) == 0) {      // a new state every 2 s: 'M' 0, 1, 2
                const uint8_t mode[2] = {'M', uint8_t(i / unsigned(2 * spokesPerSecond))};
                recorder.keep(eRecordType::Mode, "", t, mode, sizeof mode);
            }
            if (i % kTargetEvery == 0) {                        // target 1 about four times a second, numbered
                const uint8_t target[3] = {'T', 1, uint8_t(i / kTargetEvery)};
                recorder.keep(eRecordType::Target, "1", t, target, sizeof target);
            }
            if (i == unsigned(0.5 * spokesPerSecond)) {
                const uint8_t target[3] = {'T', 2, 1};
                recorder.keep(eRecordType::Target, "2", t, target, sizeof target);
            }
            if (i == unsigned(2.5 * spokesPerSecond)) {         // target 2 lost
                const uint8_t target[3] = {'T', 2, 0};
                recorder.add(eRecordType::Target, t, target, sizeof target);
                recorder.forget(eRecordType::Target, "2");
            }
            const auto spoke = makeSpoke(i % 2048, i);
            recorder.add(eRecordType::Spoke, t, spoke.data(), spoke.size());
        }
        recorder.stop();
        ASSERT_EQ(recorder.chunksDropped(), 0u);
    }
    tSink sink;
    tRecordingPlayer player(sink);
    ASSERT_TRUE(player.open(path)) << player.error();
    ASSERT_TRUE(player.setSpeed(16));
    player.play();
    struct tCase { double s; uint8_t mode; bool target2; };
    for (const tCase& c : {tCase{5.0, 2, false}, tCase{1.0, 0, true}, tCase{3.0, 1, false}, tCase{4.4, 2, false}}) {
        SCOPED_TRACE(c.s);
        player.pause();
        std::size_t from = sink.count();
        // Paused, the state comes all the same.
        player.seek(at(c.s));
        ASSERT_TRUE(sink.waitFor([&] {
            bool seeked = false;
            for (std::size_t k = from; k < sink.records.size(); ++k) {
                seeked = seeked || sink.seeks[k];
                if (seeked && sink.records[k].type == eRecordType::Mode)
                    return true;
            }
            return false;
        }));
        player.play();
        ASSERT_TRUE(sink.waitFor([&] {
            return sink.records.back().type == eRecordType::Spoke && sink.records.back().time_us >= at(c.s);
        }));
        std::lock_guard<std::mutex> g(sink.lock);
        while (!sink.seeks[from])
            ++from;
        int mode = -1;
        int target1 = -1;
        int target2 = -1;
        for (std::size_t k = from; k < sink.records.size() && sink.records[k].time_us < at(c.s); ++k) {
            const tRecord& r = sink.records[k];
            ASSERT_NE(r.type, eRecordType::Spoke) << k;
            if (r.type == eRecordType::Mode)
                mode = r.payload.at(1);
            if (r.type == eRecordType::Target)
                (r.payload.at(1) == 1 ? target1 : target2) = r.payload.at(2);
        }
        EXPECT_EQ(mode, c.mode);
        // Target 1's last report a quarter second or less before the time.
        int expected1 = 0;
        while (at((expected1 + 1) * kTargetEvery / spokesPerSecond) < at(c.s))
            ++expected1;
        EXPECT_EQ(target1, expected1) << "target 1's last report before the time";
        if (c.target2)
            EXPECT_EQ(target2, 1);
        else
            EXPECT_TRUE(target2 == -1 || target2 == 0) << "target 2 was lost at 2.5 s";
    }
}

TEST(RecordingPlayer, PauseHoldsAndLoopStartsAgain)
{
    tTempDir dir;
    const auto records = makeRecords(2.2);
    writeRecording(dir / "loop.rrec", records);
    tSink sink;
    tRecordingPlayer player(sink);
    ASSERT_TRUE(player.open(dir / "loop.rrec"));
    player.setSpeed(16);
    player.setLoop(true);
    player.play();
    ASSERT_TRUE(sink.waitFor([&] { return sink.records.size() > records.size() + 100; }));
    {
        std::lock_guard<std::mutex> g(sink.lock);
        EXPECT_TRUE(sink.seeks[records.size()]) << "the loop back to the start is said";
        EXPECT_TRUE(sameRecord(sink.records[records.size()], records.front()));
    }
    EXPECT_FALSE(player.ended());
    player.pause();
    const std::size_t held = sink.count();
    // At 16 times, 300 ms would be thousands of spokes: none come while paused.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(sink.count(), held + 1);
}

TEST(RecordingPlayer, DamagedChunkIsSkippedAndTheRestPlays)
{
    tTempDir dir;
    const auto records = makeRecords(3.5);
    const auto chunks = writeRecording(dir / "damaged.rrec", records);
    auto bytes = fileBytes(dir / "damaged.rrec");
    bytes[chunks[1].offset + kChunkHeaderBytes + 10] ^= 0x10;
    writeBytes(dir / "damaged.rrec", bytes);
    tSink sink;
    tRecordingPlayer player(sink);
    ASSERT_TRUE(player.open(dir / "damaged.rrec"));
    player.setSpeed(16);
    player.play();
    ASSERT_TRUE(sink.waitFor([&] { return player.ended(); }));
    std::vector<bool> keep(chunks.size(), true);
    keep[1] = false;
    const auto expected = recordsOfChunks(records, chunks, keep);
    std::lock_guard<std::mutex> g(sink.lock);
    ASSERT_EQ(sink.records.size(), expected.size());
    ASSERT_EQ(player.messages().size(), 1u);
    EXPECT_NE(player.messages().front().find("bad CRC"), std::string::npos);
}

TEST(RecordingPlayer, SlowSinkIsSaidNotHidden)
{
    tTempDir dir;
    writeRecording(dir / "slow.rrec", makeRecords(2.5));
    std::mutex logLock;
    std::vector<std::string> log;
    tSink sink;
    // 1 ms a record is 1.6 s of work for each second of radar: too slow even at 1 time.
    sink.delay = std::chrono::milliseconds(1);
    tRecordingPlayer player(sink, [&](const std::string& line) {
        std::lock_guard<std::mutex> g(logLock);
        log.push_back(line);
    });
    ASSERT_TRUE(player.open(dir / "slow.rrec"));
    player.setSpeed(16);
    player.play();
    ASSERT_TRUE(sink.waitFor([&] { return player.behind(); }));
    EXPECT_GT(player.lateRecords(), 0u);
    player.close();
    std::lock_guard<std::mutex> g(logLock);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log.front().find("playback cannot keep up at 16 times"), std::string::npos) << log.front();
}

TEST(RecordingPlayer, RefusesWhatItCannotPlay)
{
    tTempDir dir;
    writeBytes(dir / "empty.rrec", {});
    tSink sink;
    tRecordingPlayer player(sink);
    EXPECT_FALSE(player.open(dir / "empty.rrec"));
    EXPECT_NE(player.error().find("empty file"), std::string::npos);
    // A header and nothing else: nothing to play.
    tRecordingFileWriter writer;
    ASSERT_TRUE(writer.open(dir / "header-only.rrec", testHeader()));
    ASSERT_TRUE(writer.close());
    EXPECT_FALSE(player.open(dir / "header-only.rrec"));
    EXPECT_NE(player.error().find("no whole chunk"), std::string::npos) << player.error();
    EXPECT_FALSE(player.isOpen());
}
