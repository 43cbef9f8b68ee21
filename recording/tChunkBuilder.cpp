#include "recording/tChunkBuilder.h"

namespace RecordingFormat {

void tChunkBuilder::add(eRecordType type, int64_t time_us, const uint8_t* payload, std::size_t size, bool carried)
{
    if (m_Info.records == 0) {
        m_Info.firstTime_us = time_us;
        m_Info.lastTime_us = time_us;
    }
    // Receive times come from several threads and may step back by a hair;
    // the range covers them all.
    if (time_us < m_Info.firstTime_us)
        m_Info.firstTime_us = time_us;
    if (time_us > m_Info.lastTime_us)
        m_Info.lastTime_us = time_us;
    appendRecord(m_Raw, type, time_us, payload, size, carried);
    ++m_Info.records;
    if (type == eRecordType::Spoke && !carried)
        ++m_Info.spokes;
}

bool tChunkBuilder::full() const
{
    return m_Info.records > 0
        && (m_Info.lastTime_us - m_Info.firstTime_us >= kChunkSpan_us || m_Raw.size() >= kChunkMaxBytes);
}

void tChunkBuilder::take(std::vector<uint8_t>& raw, tChunkInfo& info)
{
    m_Info.rawBytes = uint32_t(m_Raw.size());
    const std::size_t size = m_Raw.size();
    raw.swap(m_Raw);
    info = m_Info;
    m_Raw.clear();
    // The next chunk will be about as large: one allocation now rather than
    // a dozen regrowths on the spoke path.
    m_Raw.reserve(size + size / 4);
    m_Info = tChunkInfo{};
}

} // namespace RecordingFormat
