// The image-client requests the command port makes, in one place so the
// dispatcher stays free of the client library's types.
#pragma once

#include <cstdint>

namespace Vesmar { namespace RadarSDK { class tImageClient; } }

namespace RadarRequests {
using Vesmar::RadarSDK::tImageClient;

void setPower(tImageClient* client, bool on);
void setTransmit(tImageClient* client, bool on);
void setRange(tImageClient* client, uint32_t metres);
// Manual gain mode; level 0..255.
void setManualGain(tImageClient* client, uint8_t level);
void setRain(tImageClient* client, uint8_t level);
void setFTC(tImageClient* client, uint8_t level);
// Manual sea mode, auto offset 0, validity 7.
void setManualSea(tImageClient* client, uint8_t level);
} // namespace RadarRequests

// The requests the Signal K API makes beyond the command port's own.
namespace RadarRequests {
// Auto gain; `level` the manual level the radar keeps for when it is back to manual.
void setAutoGain(tImageClient* client, uint8_t level);
// Auto sea mode, level and offset kept as they are.
void setAutoSea(tImageClient* client);
void setInterferenceReject(tImageClient* client, uint8_t level);
void setTargetBoost(tImageClient* client, uint8_t level);
void setNoiseReject(tImageClient* client, uint8_t level);
// Guard zone 0 or 1: its ring from `startMetres` to `endMetres`, centred on
// `bearingDegrees` from the bow and `widthDegrees` wide; switched on or off
// (off also cancels its alarm).
void setGuardZone(tImageClient* client, uint8_t zone, bool enabled, uint32_t startMetres, uint32_t endMetres,
                  uint16_t bearingDegrees, uint16_t widthDegrees);
// A no-transmit sector, angles from the bow in tenths of a degree.
void setNoTransmitSector(tImageClient* client, uint32_t sector, bool enabled, uint16_t startDdeg, uint16_t endDdeg);
} // namespace RadarRequests
