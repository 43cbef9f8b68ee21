// The picture's colours for a bridge at night: echoes from dark red to a
// dim amber, trails a darker red, on black. Nothing brighter than an echo
// needs to be read: the brightest entry is well under half of full white.
// The same index rule as every picture palette: entry level * 16 + sample.
#pragma once

#include <QRVPPITM/tRadarColourLookUpTable.h>

#include <cstdint>

class tNightColourTable : public Vesmar::RadarSDK::tRadarColourLookUpTable
{
public:
    tNightColourTable();

private:
    uint32_t m_table[256];
};
