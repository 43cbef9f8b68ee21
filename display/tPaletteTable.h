// The colour tables a PPI picture chooses from: "Vesmar", "Gray" and "Green",
// each plain and with Doppler colours ("Green" has one table for both). Each
// picture tab keeps its own set for the life of the process.
#pragma once

#include "display/tNightColourTable.h"

#include <QRVPPI/tRadarColourLookUpTablePalettes.h>

class tPaletteTable
{
public:
    // The console's night palette (dark red to amber), Doppler or not.
    static constexpr int kNight = 3;
    // Table of palette 0-2 ("Vesmar", "Gray", "Green"), Doppler variant or
    // not, or kNight.
    const Vesmar::RadarSDK::tRadarColourLookUpTable* Table(int palette, bool doppler) const;

    // The separate "Vesmar" table every PPI frame buffer starts with, and the
    // one the B-scan colours its samples with.
    static const Vesmar::RadarSDK::tRadarColourLookUpTable& Vesmar();

private:
    Vesmar::RadarSDK::tRadarColourLookUpTableVesmar m_vesmar;
    Vesmar::RadarSDK::tRadarColourLookUpTableVesmarDoppler m_vesmarDoppler;
    Vesmar::RadarSDK::tRadarColourLookUpTableGray m_gray;
    Vesmar::RadarSDK::tRadarColourLookUpTableGrayDoppler m_grayDoppler;
    Vesmar::RadarSDK::tRadarColourLookUpTableGreen m_green;
    tNightColourTable m_night;
};
