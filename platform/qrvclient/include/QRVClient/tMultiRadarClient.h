// Radar discovery: which radars are on the network and how many image
// streams each offers.
#pragma once

#include <QRVClient/QRVClientExport.h>
#include <QRVClient/tRadarEnums.h>

#include <cstdint>

namespace Vesmar {
namespace RadarSDK {

constexpr int kSerialBytes = 16; // a serial is at most 15 characters and a zero byte
constexpr int kMaxRadars = 8;

class iRadarListObserver
{
public:
    virtual ~iRadarListObserver() = default;
    // The list changed; read it with GetRadars. Called on a library thread.
    virtual void UpdateRadarList() = 0;
};

class QRVCLIENT_API tMultiRadarClient
{
public:
    static tMultiRadarClient* GetInstance();
    static void GetVersion(uint32_t& major, uint32_t& minor, uint32_t& build);

    // Starts and stops discovery; Connect is counted, Disconnect undoes one Connect.
    eClientError Connect();
    bool Disconnect();

    // Asks the network for its radars; the list arrives a moment later.
    bool QueryRadars();
    // Forgets all radars (an empty list is reported) until the next query.
    bool ClearRadars();
    // Makes every radar renegotiate its device id at its next restart.
    bool ResetDeviceIDs();

    // Copies at most `maxRadars` serials (zero-terminated) into `serials`;
    // returns how many were copied.
    int GetRadars(char (*serials)[kSerialBytes], int maxRadars) const;
    // Number of image streams of a listed radar; -1 for an unknown serial.
    int GetImageStreamCount(const char* serial) const;

    bool AddRadarListObserver(iRadarListObserver* observer);
    bool RemoveRadarListObserver(iRadarListObserver* observer);

private:
    tMultiRadarClient();
    ~tMultiRadarClient();
    tMultiRadarClient(const tMultiRadarClient&) = delete;
    tMultiRadarClient& operator=(const tMultiRadarClient&) = delete;
};

} // namespace RadarSDK
} // namespace Vesmar
