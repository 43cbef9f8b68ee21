/*
 * Turns plain numbers and booleans into requests on the radar's image client, filling in the modes
 * and validity flags that the library's calls need. The functions use the pointer as given, with
 * no null check and no result handed back, so the caller must supply a live client. Levels are
 * passed on unscaled, so a percentage has to be converted first, for example 50 to 128 with
 * percentToLevel.
 */
#include "cmdport/RadarRequests.h"

#include <QRVClient/tImageClient.h>

namespace RadarRequests {

using namespace Vesmar::RadarSDK;

void setPower(tImageClient* client, bool on)
{
    client->SetPower(on);
}

void setTransmit(tImageClient* client, bool on)
{
    client->SetTransmit(on);
}

void setRange(tImageClient* client, uint32_t metres)
{
    client->SetRange(metres);
}

void setManualGain(tImageClient* client, uint8_t level)
{
    client->SetGain(EGainManual, level);
}

void setRain(tImageClient* client, uint8_t level)
{
    client->SetRain(level);
}

void setFTC(tImageClient* client, uint8_t level)
{
    client->SetFTC(level);
}

void setManualSea(tImageClient* client, uint8_t level)
{
    // Validity 7: level, mode and offset are all meant.
    client->SetSeaClutter(EGainManual, level, 0, 7);
}

} // namespace RadarRequests

namespace RadarRequests {

using namespace Vesmar::RadarSDK;

void setAutoGain(tImageClient* client, uint8_t level)
{
    client->SetGain(EGainAuto, level);
}

void setAutoSea(tImageClient* client)
{
    // Only the mode is flagged as meant, so the two zeros are fillers and not a new level and
    // offset.
    client->SetSeaClutter(EGainAuto, 0, 0, ESeaValidMode);
}

void setInterferenceReject(tImageClient* client, uint8_t level)
{
    client->SetInterferenceReject(level);
}

void setTargetBoost(tImageClient* client, uint8_t level)
{
    client->SetTargetBoost(level);
}

void setNoiseReject(tImageClient* client, uint8_t level)
{
    client->SetNoiseReject(level);
}

void setGuardZone(tImageClient* client, uint8_t zone, bool enabled, uint32_t startMetres, uint32_t endMetres,
                  uint16_t bearingDegrees, uint16_t widthDegrees)
{
    // The shape goes out before the switch, so a zone being turned on does not start with its
    // previous ring.
    client->SetGuardZoneSetup(zone, startMetres, endMetres, bearingDegrees, widthDegrees);
    client->SetGuardZoneEnable(zone, enabled);
    // A zone no longer watched has nothing to alarm about.
    if (!enabled)
        client->SetGuardZoneAlarmCancel(zone, EGZAlarmBoth);
}

void setNoTransmitSector(tImageClient* client, uint32_t sector, bool enabled, uint16_t startDdeg, uint16_t endDdeg)
{
    // Switch and angles travel in one request here; 45 degrees is passed as 450.
    client->SetSectorBlankingSetup(sector, enabled, startDdeg, endDdeg);
}

} // namespace RadarRequests
