// Plays a recording back in its own time: each record is handed to the sink
// on the player's thread when its receive time comes round, at 1, 2, 4, 8 or
// 16 times the recorded speed. Pause, seek to a time, loop. A sink slower
// than the recording asks for is not waited for silently: the player says so
// (behind(), and one log line), and plays on as fast as the sink takes it.
#pragma once

#include "recording/tRecordingReader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace RecordingFormat {

class iPlaybackSink
{
public:
    virtual ~iPlaybackSink() = default;
    // Player thread. `seeked` is set on the first record after a seek or a
    // loop back to the start, so a sink can forget what it showed. A seek
    // first hands over, at once, the state in force at the time sought (the
    // chunk's carried records and its reports before that time), then plays
    // on from there.
    virtual void PlayRecord(const tRecord& record, bool seeked) = 0;
};

class tRecordingPlayer
{
public:
    using tLog = std::function<void(const std::string&)>;
    // How far behind its time a record may be handed over before the
    // player says it cannot keep up.
    static constexpr int64_t kBehindLimit_us = 1000000;

    explicit tRecordingPlayer(iPlaybackSink& sink, tLog log = {});
    ~tRecordingPlayer();
    tRecordingPlayer(const tRecordingPlayer&) = delete;
    tRecordingPlayer& operator=(const tRecordingPlayer&) = delete;

    // Opens the file and waits, paused at its start; false with error().
    bool open(const std::filesystem::path& path);
    const std::string& error() const { return m_Error; }
    void close();
    bool isOpen() const { return m_Thread.joinable(); }

    tHeader header() const;
    int64_t start_us() const;
    int64_t end_us() const;

    void play();
    void pause();
    bool playing() const { return m_Playing.load(); }
    // 1, 2, 4, 8 or 16; anything else is refused (false).
    bool setSpeed(unsigned factor);
    unsigned speed() const { return m_Speed.load(); }
    void setLoop(bool loop) { m_Loop = loop; }
    bool loop() const { return m_Loop.load(); }
    // Goes on from the first record at or after `time_us` (recording time),
    // after the state in force then; paused, the state is handed over all
    // the same.
    void seek(int64_t time_us);
    // Receive time of the last record handed over (recording time).
    int64_t position_us() const { return m_Position.load(); }
    // Played to the end without looping.
    bool ended() const { return m_Ended.load(); }
    // Records handed over later than kBehindLimit_us after their time, since open.
    uint64_t lateRecords() const { return m_Late.load(); }
    bool behind() const { return m_Behind.load(); }
    // What the reader found wrong (damaged chunks skipped), so far.
    std::vector<std::string> messages() const;

private:
    using tClock = std::chrono::steady_clock;
    void run();
    bool loadChunkLocked(std::size_t index);
    void seekLocked(int64_t time_us);
    void reanchorLocked();

    iPlaybackSink& m_Sink;
    tLog m_Log;
    std::string m_Error;

    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    tRecordingReader m_Reader;
    std::vector<tRecord> m_Records;
    std::size_t m_Chunk = 0;          // the chunk m_Records came from
    std::size_t m_Next = 0;           // next record in m_Records
    std::deque<tRecord> m_Restore;    // the state in force at a seek, to hand over first
    bool m_Seeked = true;
    bool m_Stop = false;
    uint64_t m_Generation = 0;        // bumped by every seek, pause, speed change
    tClock::time_point m_AnchorWall;
    int64_t m_AnchorRecording = 0;

    std::atomic<bool> m_Playing{false};
    std::atomic<unsigned> m_Speed{1};
    std::atomic<bool> m_Loop{false};
    std::atomic<int64_t> m_Position{0};
    std::atomic<bool> m_Ended{false};
    std::atomic<uint64_t> m_Late{0};
    std::atomic<bool> m_Behind{false};
    std::thread m_Thread;
};

} // namespace RecordingFormat
