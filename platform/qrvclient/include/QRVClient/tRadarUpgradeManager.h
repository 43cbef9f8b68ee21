// Software upgrade of a radar from a package file.
//
// Package format (".riw"): a 64-byte header followed by the payload.
//   bytes 0..7   magic "QRVPKG1\0"
//   bytes 8..11  new software version high (uint32, little-endian)
//   bytes 12..15 new software version low  (uint32, little-endian)
//   bytes 16..19 new software build        (uint32, little-endian, low 16 bits used)
//   bytes 20..23 payload size in bytes     (uint32, little-endian)
//   bytes 24..55 target model name, zero-padded ("" = any model)
//   bytes 56..63 reserved, zero
// A file that does not start with the magic, is shorter than its header says,
// or names another model ends the upgrade in stage EUpgradeError.
#pragma once

#include <QRVClient/QRVClientExport.h>
#include <QRVClient/tRadarEnums.h>

#include <cstdint>
#include <memory>

namespace Vesmar {
namespace RadarSDK {

class iUpgradeObserver
{
public:
    virtual ~iUpgradeObserver() = default;
    virtual void UpdateProgress(uint8_t progress) = 0; // 0..100 within the current stage
    // `message` is valid only during the call.
    virtual void UpdateStage(eUpgradeStage stage, const char* message) = 0;
};

namespace Internal { class tUpgradeJob; }

class QRVCLIENT_API tRadarUpgradeManager
{
public:
    tRadarUpgradeManager();
    ~tRadarUpgradeManager(); // waits for a running upgrade's thread to finish reporting
    tRadarUpgradeManager(const tRadarUpgradeManager&) = delete;
    tRadarUpgradeManager& operator=(const tRadarUpgradeManager&) = delete;

    bool AddObserver(iUpgradeObserver* observer);
    bool RemoveObserver(iUpgradeObserver* observer);

    // EOK when the radar is known and the file readable (the stages follow on a
    // library thread); EUnknownRadar, EBadParameter (unreadable file) or EBusy
    // (an upgrade is running) otherwise.
    eClientError StartUpgrade(const char* serial, const char* path);

private:
    std::shared_ptr<Internal::tUpgradeJob> m_Job;
};

// The small package header above, for tools and tests that build packages.
struct tUpgradePackageHeader
{
    char magic[8];
    uint32_t swVersionHigh;
    uint32_t swVersionLow;
    uint32_t swBuild;
    uint32_t payloadSize;
    char model[32];
    uint8_t reserved[8];
};
static_assert(sizeof(tUpgradePackageHeader) == 64, "package header is 64 bytes");

} // namespace RadarSDK
} // namespace Vesmar
