/*
 * Maps a palette number and a Doppler flag to one of the colour tables the object owns.
 */
#include "display/tPaletteTable.h"

using namespace Vesmar::RadarSDK;

const tRadarColourLookUpTable* tPaletteTable::Table(int palette, bool doppler) const
{
    if (palette == kNight)
        return &m_night;
    const tRadarColourLookUpTable* tables[6] = {&m_vesmar, &m_vesmarDoppler, &m_gray, &m_grayDoppler, &m_green,
                                                &m_green};
    // Two entries a palette: 1 with Doppler gives 3, the Doppler gray table.
    const int index = palette * 2 + (doppler ? 1 : 0);
    return index >= 0 && index < 6 ? tables[index] : nullptr;
}

const tRadarColourLookUpTable& tPaletteTable::Vesmar()
{
    static const tRadarColourLookUpTableVesmar table;
    return table;
}
