/*
 * Gathers records into chunks on the callers' threads and writes them out on a thread of its own.
 * add() and keep() fill m_Builder under m_Lock, sealLocked() moves a full builder into m_Queue,
 * and writerLoop() takes chunks from there and writes them with the lock released. start() sets
 * this up for one file; stop() drains it and joins the thread. Methods whose names end in Locked
 * expect the caller to hold m_Lock. start() and stop() use m_Writer without it, so their calls
 * must not overlap.
 */
#include "recording/tRecorder.h"

#include "recording/tRecordingFileWriter.h"

namespace RecordingFormat {

tRecorder::tRecorder(tLog log, std::size_t queueChunks, int zstdLevel)
    : m_Log(std::move(log))
    , m_QueueChunks(queueChunks)
    , m_Level(zstdLevel)
{
}

tRecorder::~tRecorder()
{
    // Joins the writer first: destroying a std::thread that is still joinable ends the process.
    stop();
}

void tRecorder::log(const std::string& line) const
{
    if (m_Log)
        m_Log(line);
}

std::filesystem::path tRecorder::file() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_FilePath;
}

bool tRecorder::start(const std::filesystem::path& file, const tHeader& header)
{
    // The old writer thread uses m_FileWriter without the lock, so it must be gone before that is
    // replaced. The old recording therefore ends even if the new file cannot be opened.
    stop();
    auto writer = std::make_unique<tRecordingFileWriter>(m_Level);
    if (!writer->open(file, header)) {
        log("recording not started: " + writer->error());
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_FileWriter = std::move(writer);
        m_FilePath = file;
        m_Header = header;
        // m_Kept is left alone: what was kept between recordings heads the first chunk of this
        // one.
        m_Queue.clear();
        m_Builder = tChunkBuilder{};
        m_Stopping = false;
        m_NextSequence = 0;
    }
    m_Failed = false;
    m_ChunksWritten = 0;
    m_ChunksDropped = 0;
    m_SpokesDropped = 0;
    m_BytesWritten = m_FileWriter->bytesWritten();
    m_QueuePeak = 0;
    // Set after the counters: a chunk sealed any earlier would have its counts wiped by the resets
    // above.
    m_Accepting = true;
    m_Writer = std::thread([this] { writerLoop(); });
    log("recording to " + file.u8string());
    return true;
}

void tRecorder::stop()
{
    // After a failed write the thread still runs and still needs the join below, so the test is on
    // the thread and not on m_Accepting.
    if (!m_Writer.joinable())
        return;
    {
        // One hold of the lock covers the last seal and m_Stopping, so no record slips in between
        // that nobody would write.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Accepting = false;
        if (!m_Builder.empty())
            sealLocked();
        m_Stopping = true;
    }
    m_Wake.notify_all();
    m_Writer.join();
}

void tRecorder::add(eRecordType type, int64_t time_us, const void* payload, std::size_t size)
{
    // A cheap look without the lock for when nothing is recorded. The answer can be out of date,
    // so it is asked again under the lock.
    if (!m_Accepting.load(std::memory_order_relaxed))
        return;
    bool sealed = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Accepting.load(std::memory_order_relaxed) || m_Stopping)
            return;
        addLocked(type, time_us, payload, size);
        // addLocked() has just put a record in, so an empty builder here means that the chunk was
        // sealed.
        sealed = m_Builder.empty();
    }
    if (sealed)
        m_Wake.notify_one();
}

void tRecorder::addLocked(eRecordType type, int64_t time_us, const void* payload, std::size_t size)
{
    // What is in force heads every chunk: a seek into it needs nothing older.
    if (m_Builder.empty())
        for (const auto& kept : m_Kept)
            m_Builder.add(eRecordType(kept.first.first), time_us, kept.second.data(), kept.second.size(), true);
    m_Builder.add(type, time_us, static_cast<const uint8_t*>(payload), size);
    if (m_Builder.full())
        sealLocked();
}

void tRecorder::keep(eRecordType type, const std::string& key, int64_t time_us, const void* payload, std::size_t size)
{
    bool sealed = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Recorded before it is kept: a chunk it opens does not carry it twice.
        if (m_Accepting.load(std::memory_order_relaxed) && !m_Stopping) {
            addLocked(type, time_us, payload, size);
            sealed = m_Builder.empty();
        }
        const auto* bytes = static_cast<const uint8_t*>(payload);
        // The map holds its own copy, so the payload need not outlive the call; a later report of
        // the same type and key replaces the bytes.
        m_Kept[{uint8_t(type), key}].assign(bytes, bytes + size);
    }
    if (sealed)
        m_Wake.notify_one();
}

void tRecorder::forget(eRecordType type, const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Kept.erase({uint8_t(type), key});
}

void tRecorder::forgetAll()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Kept.clear();
}

void tRecorder::sealLocked()
{
    tSealed chunk;
    m_Builder.take(chunk.raw, chunk.info);
    // The number is used up even if the chunk is dropped below, so a loss shows as a gap: with
    // chunk 5 dropped, the file goes from 4 to 6.
    chunk.info.sequence = m_NextSequence++;
    if (m_Queue.size() >= m_QueueChunks) {
        // The disk is behind: this chunk goes, the spoke path does not wait.
        ++m_ChunksDropped;
        m_SpokesDropped += chunk.info.spokes;
        return;
    }
    m_Queue.push_back(std::move(chunk));
    if (m_Queue.size() > m_QueuePeak.load())
        m_QueuePeak = m_Queue.size();
}

void tRecorder::writerLoop()
{
    uint64_t droppedLogged = 0;
    for (;;) {
        tSealed chunk;
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Wake.wait(lock, [this] { return m_Stopping || !m_Queue.empty(); });
            // Stopping alone does not end the loop. With m_Stopping set and three chunks queued,
            // three more passes take one each and the fourth finds the queue empty and leaves.
            if (m_Queue.empty())
                break;
            chunk = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        // Drops are counted on the callers' threads but logged here, so that adding a record does
        // not wait for the log.
        const uint64_t dropped = m_ChunksDropped.load();
        if (dropped != droppedLogged) {
            log("recording: the disk did not keep up, " + std::to_string(dropped) + " chunk(s) of "
                + m_FilePath.filename().u8string() + " dropped so far (" + std::to_string(m_SpokesDropped.load())
                + " spokes)");
            droppedLogged = dropped;
        }
        // After a failure the queue is still emptied, unwritten, until stop() is called.
        if (m_Failed)
            continue;
        if (m_BeforeWrite)
            m_BeforeWrite();
        if (!m_FileWriter->writeChunk(chunk.raw, chunk.info)) {
            m_Failed = true;
            m_Accepting = false;
            log("recording stopped: " + m_FileWriter->error());
            continue;
        }
        ++m_ChunksWritten;
        m_BytesWritten = m_FileWriter->bytesWritten();
    }
    const uint64_t dropped = m_ChunksDropped.load();
    if (dropped != droppedLogged)
        log("recording: the disk did not keep up, " + std::to_string(dropped) + " chunk(s) of "
            + m_FilePath.filename().u8string() + " dropped (" + std::to_string(m_SpokesDropped.load()) + " spokes)");
    // After a failed write the file writer has already closed the file, and its reason is in the
    // log.
    if (!m_Failed) {
        if (m_FileWriter->close())
            log("recording ended: " + m_FilePath.u8string() + ", " + std::to_string(m_ChunksWritten.load())
                + " chunk(s), " + std::to_string(m_FileWriter->bytesWritten()) + " bytes");
        else
            log("recording ended without its index: " + m_FileWriter->error());
        m_BytesWritten = m_FileWriter->bytesWritten();
    }
}

} // namespace RecordingFormat
