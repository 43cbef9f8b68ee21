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
