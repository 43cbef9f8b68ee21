// Radar capabilities of the connected radar, features 1 to 64.
#pragma once

#include <QRVClient/QRVClientExport.h>
#include <QRVClient/tRadarEnums.h>

#include <cstdint>
#include <memory>

namespace Vesmar {
namespace RadarSDK {

// Payload views of a feature record. Which view a feature uses is fixed per
// feature (see tFeature).
struct tFeatureLevels
{
    uint8_t maxLevel;    // levels are 0..maxLevel
    uint8_t reserved[3];
    uint32_t levelMask;  // bit i: level i available (masked-level features)
};
struct tFeatureByteRange
{
    uint8_t min;
    uint8_t max;
    int8_t autoMin;      // sea limits only
    int8_t autoMax;
};
struct tFeatureRange16
{
    uint16_t min;
    uint16_t max;
};
struct tFeatureRange32
{
    uint32_t min;
    uint32_t max;
};
constexpr int kMaxAntennaTypes = 26;
struct tFeatureAntennaTypes
{
    uint32_t count;
    uint16_t types[kMaxAntennaTypes];
};

// One feature. `state` is an eFeatureState. The payload views by feature:
//  levels.maxLevel:            3, 4, 5, 6, 7, 8, 12, 13, 14, 18
//  levels (maxLevel + mask):   17, 20, 21, 23, 36, 52, 59, 62
//  byteRange:                  9, 24, 25, 61; 15 with autoMin/autoMax
//  range16 (min, max):         19 (cm/s), 35 (rpm), 56 and 64 (m)
//  range32 (min, max):         11 (decimetres), 57
//  value8 / value16 / value32: 16 (sector count), 58 / 33 / 26 (mm),
//                              48, 53 (m: the largest minimum and maximum input range)
//  value32 as use-mode mask:   2
//  antennaTypes:               10
//  value8 as replay flags:     63 (bit 0 list available, bit 1 pause available)
struct tFeature
{
    uint32_t state;
    union
    {
        uint8_t payload[60];
        tFeatureLevels levels;
        tFeatureByteRange byteRange;
        tFeatureRange16 range16;
        tFeatureRange32 range32;
        uint8_t value8;
        uint16_t value16;
        uint32_t value32;
        tFeatureAntennaTypes antennaTypes;
    };
};
static_assert(sizeof(tFeature) == 64, "tFeature layout");

class iFeatureObserver
{
public:
    virtual ~iFeatureObserver() = default;
    // A feature changed (or was reported for the first time after Connect).
    virtual void UpdateFeature(eFeature feature) = 0;
};

namespace Internal { class tFeatureTable; }

// Obtained from tImageClient::GetFeatureManager(); lives as long as its client.
// GetFeature may be called from any thread.
class QRVCLIENT_API tFeatureManager
{
public:
    tFeatureManager();
    ~tFeatureManager();
    tFeatureManager(const tFeatureManager&) = delete;
    tFeatureManager& operator=(const tFeatureManager&) = delete;

    // A copy of the feature's record; state 0 and an empty payload for an
    // unknown number or while no radar is connected.
    tFeature GetFeature(eFeature feature) const;

    bool AddObserver(iFeatureObserver* observer);
    bool RemoveObserver(iFeatureObserver* observer);

    Internal::tFeatureTable& Table(); // library use only

private:
    std::unique_ptr<Internal::tFeatureTable> m_Table;
};

} // namespace RadarSDK
} // namespace Vesmar
