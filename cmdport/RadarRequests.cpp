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
