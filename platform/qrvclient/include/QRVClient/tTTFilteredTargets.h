// Filtered-targets snapshot: once per antenna revolution, while enabled, the
// targets the tracker ranks (most urgent first) with own-vessel motion.
// Plain value classes, defined here in full so that copies made by the
// caller (queued signals, containers) never cross into the library.
#pragma once

#include <QRVClient/tTargetTrackingRecords.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vesmar {
namespace RadarSDK {

// The record of one ranked target as the radar sends it (32 bytes).
struct tTTFilteredTargetRecord
{
    uint32_t serverID;
    uint32_t clientID;      // 0 for a target no client acquired
    uint32_t status;        // eTargetStatus in the low 8 bits
    uint8_t sources;        // eTTAcquisitionSource bits; 0 while not acquired
    uint8_t flags;          // eTTTargetFlags bits
    int16_t tcpa_s;         // time to the closest point of approach; negative once passed
    uint32_t cpa_dm;        // closest point of approach, decimetres
    uint32_t distance_dm;   // position: distance from own vessel
    uint16_t bearing_ddeg;  // position: true bearing, tenths of a degree
    uint16_t speed_dmps;    // velocity over ground
    uint16_t course_ddeg;   // velocity: true course
    uint16_t reserved;
};
static_assert(sizeof(tTTFilteredTargetRecord) == 32, "tTTFilteredTargetRecord is 32 bytes");

class tTTFilteredTarget
{
public:
    tTTFilteredTarget() : m_Record() {}
    explicit tTTFilteredTarget(const tTTFilteredTargetRecord& record) : m_Record(record) {}

    uint32_t ServerID() const { return m_Record.serverID; }
    uint32_t ClientID() const { return m_Record.clientID; }
    eTargetStatus Status() const { return static_cast<eTargetStatus>(m_Record.status & 0xFFu); }
    uint8_t AcquisitionSources() const { return m_Record.sources; }
    bool IsAcquired() const { return m_Record.sources != 0; }
    bool IsConsideredDangerous() const { return (m_Record.flags & ETTFlagDangerous) != 0; }
    bool IsConsideredInteresting() const { return (m_Record.flags & ETTFlagInteresting) != 0; }
    void CPA(uint32_t& distance_dm, int16_t& time_s) const
    {
        distance_dm = m_Record.cpa_dm;
        time_s = m_Record.tcpa_s;
    }
    void Position(uint32_t& distance_dm, uint16_t& bearing_ddeg) const
    {
        distance_dm = m_Record.distance_dm;
        bearing_ddeg = m_Record.bearing_ddeg;
    }
    void Velocity(uint16_t& speed_dmps, uint16_t& course_ddeg) const
    {
        speed_dmps = m_Record.speed_dmps;
        course_ddeg = m_Record.course_ddeg;
    }
    const tTTFilteredTargetRecord& Record() const { return m_Record; }

private:
    tTTFilteredTargetRecord m_Record;
};

// Own-vessel part of a snapshot as the radar sends it.
struct tTTFilteredHeader
{
    uint16_t scanNumber;
    uint16_t vesselHeading_ddeg;
    uint16_t vesselCourse_ddeg;
    uint16_t vesselSpeed_dmps;
    uint8_t vesselHeadingType;  // eHeadingType
    uint8_t vesselCSReference;  // eSpeedType of course and speed
    uint8_t targetAdjustments;  // eTTargetAdjustment bits
    uint8_t reserved;
};
static_assert(sizeof(tTTFilteredHeader) == 12, "tTTFilteredHeader layout");

class tTTFilteredTargets
{
public:
    tTTFilteredTargets() : m_Header() {}
    tTTFilteredTargets(const tTTFilteredHeader& header, std::vector<tTTFilteredTargetRecord> targets)
        : m_Header(header), m_Targets(std::move(targets))
    {
    }

    uint64_t size() const { return m_Targets.size(); }
    bool empty() const { return m_Targets.empty(); }
    // Targets of the snapshot that a client or the tracker acquired and still
    // tracks (a track that ended since the last snapshot is listed once more,
    // lost or canceled).
    uint64_t AcquiredTargetCount() const
    {
        uint64_t n = 0;
        for (const tTTFilteredTargetRecord& t : m_Targets) {
            const uint32_t status = t.status & 0xFFu;
            n += t.sources != 0 && status != ETargetStatusLost && status != ETargetStatusCanceled ? 1u : 0u;
        }
        return n;
    }
    uint16_t ScanNumber() const { return m_Header.scanNumber; }
    uint16_t VesselHeading_ddeg() const { return m_Header.vesselHeading_ddeg; }
    uint16_t VesselCourse_ddeg() const { return m_Header.vesselCourse_ddeg; }
    uint16_t VesselSpeed_dmps() const { return m_Header.vesselSpeed_dmps; }
    eHeadingType VesselHeadingType() const { return static_cast<eHeadingType>(m_Header.vesselHeadingType); }
    eSpeedType VesselCSReferenceType() const { return static_cast<eSpeedType>(m_Header.vesselCSReference); }
    uint8_t TargetAdjustments() const { return m_Header.targetAdjustments; }

    // `index` below size(); ranked order, most urgent first.
    tTTFilteredTarget operator[](std::size_t index) const { return tTTFilteredTarget(m_Targets[index]); }
    tTTFilteredTarget at(std::size_t index) const { return tTTFilteredTarget(m_Targets.at(index)); }

    const tTTFilteredHeader& Header() const { return m_Header; }
    const std::vector<tTTFilteredTargetRecord>& Records() const { return m_Targets; }

private:
    tTTFilteredHeader m_Header;
    std::vector<tTTFilteredTargetRecord> m_Targets;
};

} // namespace RadarSDK
} // namespace Vesmar
