// Writes one recording file: its header, whole compressed chunks, and the
// index with its trailer when it is closed. Each chunk is flushed as written,
// so a process killed mid-recording leaves whole chunks behind. Blocking:
// used by the recorder's writer thread and by the tools, never on the spoke
// path.
#pragma once

#include "recording/RecordingFormat.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace RecordingFormat {

class tRecordingFileWriter
{
public:
    // zstd level 3 is its default: measured in bench/recording.
    explicit tRecordingFileWriter(int zstdLevel = 3);
    ~tRecordingFileWriter();
    tRecordingFileWriter(const tRecordingFileWriter&) = delete;
    tRecordingFileWriter& operator=(const tRecordingFileWriter&) = delete;

    // Creates the file; refuses one that exists already.
    bool open(const std::filesystem::path& path, const tHeader& header);
    // `info` gives sequence, time range and counts; the rest is filled here.
    bool writeChunk(const std::vector<uint8_t>& raw, tChunkInfo info);
    // Writes the index and trailer and closes the file.
    bool close();
    bool isOpen() const { return m_File != nullptr; }

    const std::string& error() const { return m_Error; }
    uint64_t bytesWritten() const { return m_Offset; }
    uint64_t rawBytes() const { return m_RawBytes; }
    const std::vector<tChunkInfo>& chunks() const { return m_Chunks; }

private:
    bool write(const std::vector<uint8_t>& bytes);
    bool fail(const std::string& what);

    int m_Level;
    std::FILE* m_File = nullptr;
    std::filesystem::path m_Path;
    uint64_t m_Offset = 0;
    uint64_t m_RawBytes = 0;
    std::vector<tChunkInfo> m_Chunks;
    tHeader m_Header;
    eChunkCoding m_Coding = eChunkCoding::SamplesByRange;
    std::vector<uint8_t> m_Coded;
    std::vector<uint8_t> m_Compressed;
    std::string m_Error;
};

} // namespace RecordingFormat
