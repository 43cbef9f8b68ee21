/*
 * Hands the records of a file to a sink from one thread, run(), which holds m_Lock except while it
 * waits or calls the sink. play(), pause(), setSpeed() and seek() change the shared state under
 * that lock and then notify m_Wake. An anchor pairs a moment of the steady clock with a recording
 * time, and the due time of each record is worked out from it. m_Generation tells a timed wait
 * that the anchor or the playing state has changed meanwhile.
 */
#include "recording/tRecordingPlayer.h"

#include <algorithm>

namespace RecordingFormat {

tRecordingPlayer::tRecordingPlayer(iPlaybackSink& sink, tLog log)
    : m_Sink(sink)
    , m_Log(std::move(log))
{
}

tRecordingPlayer::~tRecordingPlayer()
{
    close();
}

bool tRecordingPlayer::open(const std::filesystem::path& path)
{
    // close() takes m_Lock and joins a thread that needs it, so it must run before the lock is
    // taken here.
    close();
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Reader.open(path)) {
        m_Error = m_Reader.error();
        return false;
    }
    if (m_Reader.chunks().empty()) {
        m_Error = path.filename().u8string() + ": no whole chunk to play";
        return false;
    }
    m_Error.clear();
    m_Stop = false;
    m_Playing = false;
    m_Ended = false;
    m_Late = 0;
    m_Behind = false;
    // Fills m_Restore, so the sink gets the opening state as soon as the thread runs, although
    // paused. Speed and loop stay as they were set for an earlier file.
    seekLocked(m_Reader.firstTime_us());
    m_Thread = std::thread([this] { run(); });
    return true;
}

void tRecordingPlayer::close()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stop = true;
    }
    m_Wake.notify_all();
    // Once joined, no PlayRecord() call is still running. The sink must not call close() from
    // PlayRecord(), as the thread would then join itself. The reader is kept, so header() and
    // messages() still answer afterwards.
    if (m_Thread.joinable())
        m_Thread.join();
}

tHeader tRecordingPlayer::header() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Reader.header();
}

int64_t tRecordingPlayer::start_us() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Reader.firstTime_us();
}

int64_t tRecordingPlayer::end_us() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Reader.lastTime_us();
}

std::vector<std::string> tRecordingPlayer::messages() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Reader.messages();
}

void tRecordingPlayer::play()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Ended)
            seekLocked(m_Reader.firstTime_us());
        m_Playing = true;
        // Time spent paused must not count as lateness, so the next record is made due now.
        reanchorLocked();
    }
    m_Wake.notify_all();
}

void tRecordingPlayer::pause()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Playing = false;
        // Ends a wait in run() for a record's due time: that wait looks at the generation, not at
        // m_Playing.
        ++m_Generation;
    }
    m_Wake.notify_all();
}

bool tRecordingPlayer::setSpeed(unsigned factor)
{
    if (factor != 1 && factor != 2 && factor != 4 && factor != 8 && factor != 16)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Speed = factor;
        m_Behind = false;
        // What has played already must not be measured at the new speed. With an anchor 8 s back,
        // going from 1 to 4 would make a record due now 6 s late.
        reanchorLocked();
    }
    m_Wake.notify_all();
    return true;
}

void tRecordingPlayer::seek(int64_t time_us)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        seekLocked(time_us);
    }
    m_Wake.notify_all();
}

void tRecordingPlayer::reanchorLocked()
{
    // Time goes on from the next record to play (or where it stands).
    m_AnchorWall = tClock::now();
    m_AnchorRecording = m_Next < m_Records.size() ? m_Records[m_Next].time_us : m_Position.load();
    ++m_Generation;
}

bool tRecordingPlayer::loadChunkLocked(std::size_t index)
{
    // readChunk() appends, and adds nothing when it fails, so a failed load leaves m_Records
    // empty.
    m_Records.clear();
    m_Next = 0;
    m_Chunk = index;
    return m_Reader.readChunk(index, m_Records);
}

void tRecordingPlayer::seekLocked(int64_t time_us)
{
    time_us = std::clamp(time_us, m_Reader.firstTime_us(), m_Reader.lastTime_us());
    std::size_t i = m_Reader.chunkAt(time_us);
    // A damaged chunk is skipped: the next whole one plays.
    while (i < m_Reader.chunks().size() && !loadChunkLocked(i))
        ++i;
    if (i >= m_Reader.chunks().size()) {
        // No whole chunk is left: empty records and a chunk number past the last send run() to its
        // end-of-recording branch.
        m_Records.clear();
        m_Next = 0;
        m_Chunk = i;
    }
    while (m_Next < m_Records.size() && m_Records[m_Next].time_us < time_us)
        ++m_Next;
    // What was in force at the time sought: the state the chunk carries, and
    // the reports of the chunk up to that time (spokes before it are of a
    // picture the seek leaves behind).
    m_Restore.clear();
    bool head = true;
    // Take two carried records, then a report at 100, a spoke at 110, a report at 120 and a spoke
    // at 130. A seek to 125 sets m_Next to the last, and restores both carried records and the
    // reports at 100 and 120. A seek to the chunk's start has m_Next at 0, and the carried records
    // are still restored because of head.
    for (std::size_t k = 0; k < m_Records.size(); ++k) {
        const tRecord& r = m_Records[k];
        head = head && r.carried;
        if (head || (k < m_Next && r.type != eRecordType::Spoke))
            m_Restore.push_back(r);
        else if (k >= m_Next)
            break;
    }
    m_Position = time_us;
    m_Seeked = true;
    m_Ended = false;
    m_Behind = false;
    reanchorLocked();
    // Replaces the anchor just set on the next record, so the gap is kept: sought to 125 with the
    // next record at 130, it comes 5 microseconds later at speed 1.
    m_AnchorRecording = time_us;
}

void tRecordingPlayer::run()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    while (!m_Stop) {
        if (!m_Restore.empty()) {
            // Moved out before the lock is released, as a seek during the call clears m_Restore.
            const tRecord record = std::move(m_Restore.front());
            m_Restore.pop_front();
            const bool seeked = m_Seeked;
            m_Seeked = false;
            lock.unlock();
            m_Sink.PlayRecord(record, seeked);
            lock.lock();
            continue;
        }
        if (!m_Playing) {
            m_Wake.wait(lock, [this] { return m_Stop || m_Playing || !m_Restore.empty(); });
            continue;
        }
        if (m_Next >= m_Records.size()) {
            // The anchor is not touched between chunks, so a gap between two of them takes its
            // recorded time, divided by the speed.
            std::size_t i = m_Chunk + 1;
            while (i < m_Reader.chunks().size() && !loadChunkLocked(i))
                ++i;
            if (i >= m_Reader.chunks().size()) {
                if (m_Loop) {
                    seekLocked(m_Reader.firstTime_us());
                } else {
                    m_Ended = true;
                    m_Playing = false;
                    m_Chunk = i;
                }
            }
            continue;
        }
        const tRecord& next = m_Records[m_Next];
        if (next.carried) {
            // Handed over at a seek; in sequence, the records themselves came before.
            ++m_Next;
            continue;
        }
        const unsigned speed = m_Speed;
        // With the anchor at 1000000 and the record at 1800000, speed 4 makes it due 200000
        // microseconds after m_AnchorWall.
        const auto due = m_AnchorWall
            + std::chrono::microseconds((next.time_us - m_AnchorRecording) / int64_t(speed));
        const uint64_t generation = m_Generation;
        if (tClock::now() < due) {
            m_Wake.wait_until(lock, due, [&] { return m_Stop || m_Generation != generation; });
            continue;   // woken early or on time: look again
        }
        const int64_t late_us = std::chrono::duration_cast<std::chrono::microseconds>(tClock::now() - due).count();
        // Lateness starts again from zero after each record counted here, so the next one counts
        // only once more than another second is lost.
        if (late_us > kBehindLimit_us) {
            ++m_Late;
            if (!m_Behind.exchange(true) && m_Log)
                m_Log("playback cannot keep up at " + std::to_string(speed) + " times: "
                      + std::to_string(late_us / 1000) + " ms behind the recording");
            // Time goes on from here: the player does not race to catch up.
            m_AnchorWall = tClock::now();
            m_AnchorRecording = next.time_us;
        }
        // A copy, because a seek can replace m_Records while the sink is busy with the lock
        // released.
        const tRecord record = next;
        const bool seeked = m_Seeked;
        m_Seeked = false;
        ++m_Next;
        lock.unlock();
        m_Sink.PlayRecord(record, seeked);
        lock.lock();
        // A seek made during the call has already set m_Position, and the time of the old record
        // must not overwrite it.
        if (generation == m_Generation)
            m_Position = record.time_us;
    }
}

} // namespace RecordingFormat
