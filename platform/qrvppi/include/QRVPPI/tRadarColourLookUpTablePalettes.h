// The five palettes of the radar pictures. Each object points the base class
// at a 256-entry table of 32-bit pixels (0xAARRGGBB, always opaque) that lives
// for the whole process; copies share it.
//
// Index rule, the same as the trail bytes of the image libraries: entry
// level * 16 + sample. Entries 0-15 (level 0) are the colours of the 4-bit
// samples; entries with a trail level 1-15 colour a pixel that carries a trail:
//  - sample 0 (no echo now): the trail colour of that level, brighter for
//    higher levels, so trails fade towards black as their level falls;
//  - sample 7-15 (an echo strong enough to refresh trails): the sample colour;
//  - sample 1-6 (weak echo over a trail): whichever of the sample colour and
//    the trail colour is brighter.
// Sample 0 is opaque black (0xFF000000). Weak echoes are dark, strong ones
// bright.
//
// Doppler: on Doppler models the simulated radar marks approaching echoes with
// sample code 14 and receding echoes with sample code 15; other echoes use
// 1-13. The Doppler palettes spread their ramp over 1-13 and give 14 and 15
// colours of their own (the non-Doppler palettes treat 14 and 15 as the two
// strongest echoes).
//
//  Vesmar:         echoes dark green - green - yellow - orange - red;
//                  trails blue.
//  VesmarDoppler:  the same ramp over 1-13; approaching (14) magenta,
//                  receding (15) azure.
//  Gray:           echoes grey from dark to white; trails dim blue-grey.
//  GrayDoppler:    the grey ramp over 1-13; approaching (14) red, receding
//                  (15) blue.
//  Green:          phosphor green from dark to pale; trails dark green.
//                  One table serves with and without Doppler.
#pragma once

#include <QRVPPI/QRVPPIExport.h>
#include <QRVPPITM/tRadarColourLookUpTable.h>

namespace Vesmar {
namespace RadarSDK {

class QRVPPI_EXPORT tRadarColourLookUpTableVesmar : public tRadarColourLookUpTable
{
public:
    tRadarColourLookUpTableVesmar();
};

class QRVPPI_EXPORT tRadarColourLookUpTableVesmarDoppler : public tRadarColourLookUpTable
{
public:
    tRadarColourLookUpTableVesmarDoppler();
};

class QRVPPI_EXPORT tRadarColourLookUpTableGray : public tRadarColourLookUpTable
{
public:
    tRadarColourLookUpTableGray();
};

class QRVPPI_EXPORT tRadarColourLookUpTableGrayDoppler : public tRadarColourLookUpTable
{
public:
    tRadarColourLookUpTableGrayDoppler();
};

class QRVPPI_EXPORT tRadarColourLookUpTableGreen : public tRadarColourLookUpTable
{
public:
    tRadarColourLookUpTableGreen();
};

} // namespace RadarSDK
} // namespace Vesmar
