// Opens a recording and reads its chunks. It never trusts the file: a file
// that is not a recording, of another version, empty or with a damaged header
// is refused with a message; a missing or damaged index is rebuilt by scanning
// the chunks; a file cut off plays up to its last whole chunk; a chunk whose
// CRC does not match is skipped with a message, and the rest still plays.
#pragma once

#include "recording/RecordingFormat.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace RecordingFormat {

class tRecordingReader
{
public:
    bool open(const std::filesystem::path& path);
    // Why open() refused the file.
    const std::string& error() const { return m_Error; }

    const tHeader& header() const { return m_Header; }
    uint64_t fileSize() const { return m_FileSize; }
    // The chunks found, in file order (a damaged chunk found while scanning
    // is not among them; one listed by the index is, until read).
    const std::vector<tChunkInfo>& chunks() const { return m_Chunks; }
    bool indexRebuilt() const { return m_IndexRebuilt; }
    // Chunks found damaged so far (while scanning, or when read).
    unsigned chunksBad() const { return m_ChunksBad; }

    // Decodes chunk i into records appended to `out`; false when it is
    // damaged (then a message says which, and nothing is appended).
    bool readChunk(std::size_t i, std::vector<tRecord>& out);
    // The first chunk that holds records at or after `time_us`
    // (chunks().size() when none).
    std::size_t chunkAt(int64_t time_us) const;

    // Start and end of what the chunks cover.
    int64_t firstTime_us() const;
    int64_t lastTime_us() const;

    // What was found wrong, one line each, in the order found.
    const std::vector<std::string>& messages() const { return m_Messages; }

private:
    bool refuse(const std::string& why);
    bool readAt(uint64_t offset, std::size_t size, std::vector<uint8_t>& out);
    bool loadIndex();
    void scan();
    // Offset of the next chunk's magic at or after `from` (the file size when none).
    uint64_t findChunkMagic(uint64_t from);
    void note(const std::string& message);

    std::filesystem::path m_Path;
    std::ifstream m_File;
    uint64_t m_FileSize = 0;
    std::size_t m_HeaderBytes = 0;
    tHeader m_Header;
    std::vector<tChunkInfo> m_Chunks;
    std::vector<bool> m_ChunkReportedBad;
    bool m_IndexRebuilt = false;
    unsigned m_ChunksBad = 0;
    std::vector<std::string> m_Messages;
    std::string m_Error;
    std::vector<uint8_t> m_Buffer;
};

} // namespace RecordingFormat
