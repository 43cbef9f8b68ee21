// Records a radar into one file at a time. add() may be called from any
// thread, the spoke thread included: it only copies the record into the chunk
// being gathered. A whole chunk goes to the writer thread through a bounded
// queue; the writer compresses and writes it. When the disk does not keep up
// and the queue is full, the chunk is dropped (counted and logged), never
// waited for. A write that fails (full disk, file gone) ends the recording
// with one log line; what was written stays playable.
#pragma once

#include "recording/RecordingFormat.h"
#include "recording/tChunkBuilder.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace RecordingFormat {

class tRecordingFileWriter;

class tRecorder
{
public:
    using tLog = std::function<void(const std::string&)>;
    // Eight chunks are about eight seconds of radar waiting for the disk.
    static constexpr std::size_t kDefaultQueueChunks = 8;

    explicit tRecorder(tLog log = {}, std::size_t queueChunks = kDefaultQueueChunks, int zstdLevel = 3);
    ~tRecorder();
    tRecorder(const tRecorder&) = delete;
    tRecorder& operator=(const tRecorder&) = delete;

    // Creates the file and starts the writer thread; false (and a log line)
    // when the file cannot be created. A recording already running is
    // stopped first. The kept state opens the file (see keep()).
    bool start(const std::filesystem::path& file, const tHeader& header);
    // Writes what is gathered and queued, then the index, and closes.
    void stop();
    bool recording() const { return m_Accepting.load(); }
    std::filesystem::path file() const;

    void add(eRecordType type, int64_t time_us, const void* payload, std::size_t size);
    // A report that stays in force until the next of its type and key (a
    // state report, a live target, own ship, an active alarm): recorded like
    // add(), and kept, recording or not, so that every chunk begins with
    // what is in force as carried records. forget() ends one (a target
    // lost, an alarm cleared); forgetAll() every one (another radar).
    void keep(eRecordType type, const std::string& key, int64_t time_us, const void* payload, std::size_t size);
    void forget(eRecordType type, const std::string& key);
    void forgetAll();

    uint64_t chunksWritten() const { return m_ChunksWritten.load(); }
    uint64_t chunksDropped() const { return m_ChunksDropped.load(); }
    uint64_t spokesDropped() const { return m_SpokesDropped.load(); }
    uint64_t bytesWritten() const { return m_BytesWritten.load(); }
    // The queue's deepest fill since start.
    std::size_t queuePeak() const { return m_QueuePeak.load(); }
    bool failed() const { return m_Failed.load(); }

    // For tests: run on the writer thread before each chunk is written, so
    // a test can stand in for a slow disk.
    void setBeforeWriteHook(std::function<void()> hook) { m_BeforeWrite = std::move(hook); }

private:
    struct tSealed
    {
        std::vector<uint8_t> raw;
        tChunkInfo info;
    };
    void sealLocked();
    void addLocked(eRecordType type, int64_t time_us, const void* payload, std::size_t size);
    void writerLoop();
    void log(const std::string& line) const;

    tLog m_Log;
    const std::size_t m_QueueChunks;
    const int m_Level;

    mutable std::mutex m_Lock;           // builder, queue, file name
    std::condition_variable m_Wake;
    tChunkBuilder m_Builder;
    std::deque<tSealed> m_Queue;
    bool m_Stopping = false;
    uint32_t m_NextSequence = 0;
    std::filesystem::path m_FilePath;
    tHeader m_Header;
    std::map<std::pair<uint8_t, std::string>, std::vector<uint8_t>> m_Kept;

    std::thread m_Writer;
    std::atomic<bool> m_Accepting{false};
    std::atomic<bool> m_Failed{false};
    std::atomic<uint64_t> m_ChunksWritten{0};
    std::atomic<uint64_t> m_ChunksDropped{0};
    std::atomic<uint64_t> m_SpokesDropped{0};
    std::atomic<uint64_t> m_BytesWritten{0};
    std::atomic<std::size_t> m_QueuePeak{0};
    std::function<void()> m_BeforeWrite;
    std::unique_ptr<tRecordingFileWriter> m_FileWriter;
};

} // namespace RecordingFormat
