/*
 * Reads a recording from its first chunk to its last and boils it down to totals. summarise()
 * decodes one chunk at a time, takes the record counts and the time span from the records, and
 * hands spoke payloads to tSpokeSequence, which compares each azimuth with the one before it to
 * find wraps and gaps. json() prints the finished totals as one line.
 */
#include "recording/tRecordingSummary.h"

#include <QRVClient/t9174Spoke.h>

#include <cmath>
#include <cstdio>

namespace RecordingFormat {

std::string tRecordingSummary::json() const
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "{\"duration_s\":%.3f,\"revolutions\":%llu,\"spokes\":%llu,\"gaps\":%llu,\"bytes\":%llu,"
                  "\"compression\":%.2f,\"chunks_bad\":%u}",
                  duration_s, static_cast<unsigned long long>(revolutions), static_cast<unsigned long long>(spokes),
                  static_cast<unsigned long long>(gaps), static_cast<unsigned long long>(bytes), compression, chunksBad);
    return line;
}

// Zero units per turn falls back to 4096, so add() has a divisor for its modulo. 4096 units and
// 2048 spokes give a step of 2; no spokes, or more spokes than units, give 1. m_Step is computed
// from m_Turn, so m_Turn must stay declared first.
tSpokeSequence::tSpokeSequence(const tHeader& header)
    : m_Turn(header.azimuthUnitsPerTurn ? header.azimuthUnitsPerTurn : 4096)
    , m_Step(header.spokesPerRevolution && header.spokesPerRevolution <= m_Turn
                 ? m_Turn / header.spokesPerRevolution : 1)
{
}

void tSpokeSequence::add(const std::vector<uint8_t>& spokePayload)
{
    // The azimuth takes bytes 8 to 11, so a shorter payload is left out of the sequence.
    if (spokePayload.size() < 12)
        return;
    const unsigned azimuth = getU32(spokePayload.data() + 8) % m_Turn;
    if (m_Have) {
        const unsigned ahead = (azimuth + m_Turn - m_Previous) % m_Turn;
        // More than one step ahead and less than half a turn: spokes missing.
        // Half a turn or more ahead is a spoke that came late, not a gap.
        if (ahead > m_Step && ahead < m_Turn / 2)
            ++m_Gaps;
        // With 4096 units, 4090 to 2 drops by 4088, at least half a turn, and counts as a wrap;
        // 100 to 98 does not.
        if (azimuth < m_Previous && m_Previous - azimuth >= m_Turn / 2)
            ++m_Revolutions;
    }
    m_Have = true;
    m_Previous = azimuth;
}

tRecordingSummary summarise(tRecordingReader& reader)
{
    tRecordingSummary s;
    tSpokeSequence sequence(reader.header());
    uint64_t raw = 0;
    uint64_t compressed = 0;
    bool any = false;
    int64_t first = 0;
    int64_t last = 0;
    std::vector<tRecord> records;
    for (std::size_t i = 0; i < reader.chunks().size(); ++i) {
        records.clear();
        if (!reader.readChunk(i, records))
            continue;
        const tChunkInfo& c = reader.chunks()[i];
        for (const tRecord& r : records) {
            if (!any || r.time_us < first)
                first = r.time_us;
            if (!any || r.time_us > last)
                last = r.time_us;
            any = true;
            ++s.records;
            if (r.type == eRecordType::Spoke) {
                ++s.spokes;
                sequence.add(r.payload);
            }
        }
        // Reached only by chunks that decoded, so damaged ones do not shift the ratio.
        raw += c.rawBytes;
        compressed += c.compressedBytes;
    }
    s.duration_s = any ? double(last - first) / 1e6 : 0.0;
    s.revolutions = sequence.revolutions();
    s.gaps = sequence.gaps();
    s.bytes = reader.fileSize();
    s.compression = compressed ? double(raw) / double(compressed) : 0.0;
    // Read after the loop because readChunk() can still find damaged chunks.
    s.chunksBad = reader.chunksBad();
    return s;
}

} // namespace RecordingFormat
