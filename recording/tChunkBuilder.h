// Gathers records into the raw bytes of one chunk until it spans about a
// second (or grows too large); the caller then seals it and starts another.
// Only copies bytes: it is what the spoke path may touch.
#pragma once

#include "recording/RecordingFormat.h"

namespace RecordingFormat {

class tChunkBuilder
{
public:
    void add(eRecordType type, int64_t time_us, const uint8_t* payload, std::size_t size, bool carried = false);
    bool empty() const { return m_Info.records == 0; }
    // The chunk has reached its span or its size.
    bool full() const;
    const tChunkInfo& info() const { return m_Info; }
    const std::vector<uint8_t>& raw() const { return m_Raw; }
    // Hands over the gathered bytes and their description, and starts afresh.
    void take(std::vector<uint8_t>& raw, tChunkInfo& info);

private:
    std::vector<uint8_t> m_Raw;
    tChunkInfo m_Info;
};

} // namespace RecordingFormat
