// What a recording holds, read through all of its chunks: what `radarrec
// info` prints and what tests compare.
#pragma once

#include "recording/tRecordingReader.h"

#include <string>

namespace RecordingFormat {

struct tRecordingSummary
{
    double duration_s = 0;
    uint64_t revolutions = 0;    // azimuth wraps in the spoke sequence
    uint64_t spokes = 0;
    uint64_t gaps = 0;           // breaks in the azimuth sequence (spokes not recorded)
    uint64_t bytes = 0;          // file size
    double compression = 0;      // raw record bytes over compressed bytes
    unsigned chunksBad = 0;
    uint64_t records = 0;

    std::string json() const;
};

// Tracks the azimuth sequence of spokes: revolutions and gaps.
class tSpokeSequence
{
public:
    explicit tSpokeSequence(const tHeader& header);
    void add(const std::vector<uint8_t>& spokePayload);
    uint64_t revolutions() const { return m_Revolutions; }
    uint64_t gaps() const { return m_Gaps; }

private:
    unsigned m_Turn;
    unsigned m_Step;
    bool m_Have = false;
    unsigned m_Previous = 0;
    uint64_t m_Revolutions = 0;
    uint64_t m_Gaps = 0;
};

tRecordingSummary summarise(tRecordingReader& reader);

} // namespace RecordingFormat
