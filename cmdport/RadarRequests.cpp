#include "cmdport/RadarRequests.h"

// Placeholder until the client library's image client lands; nothing publishes
// an image client yet, so the dispatcher never reaches these.
namespace RadarRequests {
void setPower(tImageClient*, bool) {}
void setTransmit(tImageClient*, bool) {}
void setRange(tImageClient*, uint32_t) {}
void setManualGain(tImageClient*, uint8_t) {}
void setRain(tImageClient*, uint8_t) {}
void setFTC(tImageClient*, uint8_t) {}
void setManualSea(tImageClient*, uint8_t) {}
} // namespace RadarRequests
