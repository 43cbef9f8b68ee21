// The recorder: records from several threads into whole files, drops chunks
// (never waits) when the disk is slow, and ends cleanly on a full disk.
#include "RecordingTestSupport.h"

#include "recording/tRecorder.h"
#include "recording/tRecordingSummary.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace RecordingTest;

namespace {

struct tLogLines
{
    std::mutex lock;
    std::vector<std::string> lines;
    tRecorder::tLog sink()
    {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> g(lock);
            lines.push_back(line);
        };
    }
    bool has(const std::string& text)
    {
        std::lock_guard<std::mutex> g(lock);
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// A stand-in for a slow disk: the writer thread waits in it until released.
struct tGate
{
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    unsigned entered = 0;
    void pass()
    {
        std::unique_lock<std::mutex> g(lock);
        ++entered;
        changed.notify_all();
        changed.wait(g, [this] { return open; });
    }
    bool waitEntered(unsigned n)
    {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(60), [&] { return entered >= n; });
    }
    void release()
    {
        std::lock_guard<std::mutex> g(lock);
        open = true;
        changed.notify_all();
    }
};

void addAll(tRecorder& recorder, const std::vector<tRecord>& records)
{
    for (const tRecord& r : records)
        recorder.add(r.type, r.time_us, r.payload.data(), r.payload.size());
}

} // namespace

TEST(Recorder, RecordsSpokesAndReportsFromTwoThreadsIntoAWholeFile)
{
    tTempDir dir;
    tLogLines log;
    tRecorder recorder(log.sink());
    const fs::path path = dir / "SIMR-0001_20261217-150000.rrec";
    ASSERT_TRUE(recorder.start(path, testHeader()));
    EXPECT_TRUE(recorder.recording());
    // Spokes on one thread, reports on another, as the radar's library does.
    std::vector<tRecord> spokes;
    std::vector<tRecord> reports;
    for (const tRecord& r : makeRecords(3.2))
        (r.type == eRecordType::Spoke ? spokes : reports).push_back(r);
    std::thread spokeThread([&] { addAll(recorder, spokes); });
    addAll(recorder, reports);
    spokeThread.join();
    recorder.stop();
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(recorder.chunksDropped(), 0u);
    EXPECT_TRUE(log.has("recording ended"));

    tRecordingReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    EXPECT_FALSE(reader.indexRebuilt());
    const auto got = readAll(reader);
    ASSERT_EQ(got.size(), spokes.size() + reports.size());
    // Each thread's records keep their order.
    std::vector<tRecord> gotSpokes;
    for (const tRecord& r : got)
        if (r.type == eRecordType::Spoke)
            gotSpokes.push_back(r);
    ASSERT_EQ(gotSpokes.size(), spokes.size());
    for (std::size_t i = 0; i < spokes.size(); ++i)
        ASSERT_TRUE(sameRecord(spokes[i], gotSpokes[i])) << i;
    EXPECT_EQ(recorder.chunksWritten(), reader.chunks().size());
}

// With the writer held up, the queue takes exactly its capacity of chunks
// (plus the one being written); the next chunk is dropped, counted and
// logged, and the adding thread never waits.
TEST(Recorder, SlowDiskDropsChunksBeyondTheQueueNeverWaits)
{
    constexpr std::size_t kQueue = 3;
    tTempDir dir;
    tLogLines log;
    tGate gate;
    tRecorder recorder(log.sink(), kQueue);
    recorder.setBeforeWriteHook([&] { gate.pass(); });
    const fs::path path = dir / "slow.rrec";
    ASSERT_TRUE(recorder.start(path, testHeader()));

    const uint8_t byte = 7;
    int64_t t = 0;
    // Seals one chunk: two records a full span apart, then one more to start the next.
    auto sealOne = [&] {
        recorder.add(eRecordType::Spoke, t, &byte, 1);
        t += kChunkSpan_us;
        recorder.add(eRecordType::Spoke, t, &byte, 1);
        t += 1;
    };
    sealOne();
    ASSERT_TRUE(gate.waitEntered(1));       // chunk 0 is being written
    for (std::size_t i = 0; i < kQueue; ++i)
        sealOne();                           // chunks 1..kQueue fill the queue
    EXPECT_EQ(recorder.chunksDropped(), 0u);
    EXPECT_EQ(recorder.queuePeak(), kQueue);
    sealOne();                               // no room
    EXPECT_EQ(recorder.chunksDropped(), 1u);
    EXPECT_EQ(recorder.spokesDropped(), 2u);
    gate.release();
    recorder.stop();
    EXPECT_EQ(recorder.chunksWritten(), kQueue + 1);
    EXPECT_TRUE(log.has("the disk did not keep up, 1 chunk(s)")) << "no log line for the dropped chunk";

    tRecordingReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    ASSERT_EQ(reader.chunks().size(), kQueue + 1);
    // The chunk numbers show where the dropped one was.
    EXPECT_EQ(reader.chunks().back().sequence, kQueue);
}

TEST(Recorder, RefusesAFileItCannotCreate)
{
    tTempDir dir;
    tLogLines log;
    tRecorder recorder(log.sink());
    EXPECT_FALSE(recorder.start(dir / "no-such-folder" / "x.rrec", testHeader()));
    EXPECT_FALSE(recorder.recording());
    EXPECT_TRUE(log.has("recording not started: cannot create"));
    const uint8_t byte = 0;
    recorder.add(eRecordType::Spoke, 0, &byte, 1);  // ignored, harmless
    recorder.stop();
}

#ifndef _WIN32
// A file that can grow no more (a full disk, here a file size limit) ends the
// recording with one clear line; what was written plays up to its last whole
// chunk.
TEST(Recorder, FullDiskEndsTheRecordingAndLeavesAPlayableFile)
{
    tTempDir dir;
    tLogLines log;
    const fs::path path = dir / "full.rrec";
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    limited.rlim_cur = 2u << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    {
        tRecorder recorder(log.sink());
        ASSERT_TRUE(recorder.start(path, testHeader()));
        for (int second = 0; second < 120 && !recorder.failed(); ++second) {
            addAll(recorder, makeRecords(1.0, 48, 1797300000000000 + int64_t(second) * 1000000));
            // Let the writer catch up so no chunk is dropped for slowness.
            for (int wait = 0; wait < 600 && recorder.chunksWritten() + recorder.chunksDropped() < unsigned(second)
                 && !recorder.failed(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(recorder.failed());
        EXPECT_FALSE(recorder.recording());
        recorder.stop();
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(log.has("recording stopped: cannot write")) << "no log line for the full disk";

    tRecordingReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    EXPECT_TRUE(reader.indexRebuilt());
    EXPECT_GT(reader.chunks().size(), 0u);
    std::vector<tRecord> got = readAll(reader);
    EXPECT_EQ(reader.chunksBad(), 0u);
    EXPECT_FALSE(got.empty());
}
#endif
