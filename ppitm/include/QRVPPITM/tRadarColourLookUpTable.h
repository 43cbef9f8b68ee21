// A colour table as the image libraries take it: a non-owning pointer to 256
// 32-bit pixel values. Palettes derive from it and point it at their own table.
#pragma once

#include <cstdint>

#include <QRVPPITM/QRVPPITMExport.h>

namespace Vesmar {
namespace RadarSDK {

class QRVPPITM_EXPORT tRadarColourLookUpTable
{
public:
    tRadarColourLookUpTable();
    tRadarColourLookUpTable(const tRadarColourLookUpTable& other) = default;
    tRadarColourLookUpTable(tRadarColourLookUpTable&& other) = default;
    tRadarColourLookUpTable& operator=(const tRadarColourLookUpTable& other) = default;
    tRadarColourLookUpTable& operator=(tRadarColourLookUpTable&& other) = default;

    // Entry index of the table, 0-255. No bounds check; the table must be set.
    uint32_t GetColour(unsigned index) const;
    // The table itself; null until a palette has set it.
    const uint32_t* GetLookUpTablePointer() const;

protected:
    // The table is not copied: it must outlive every user of this object.
    void SetLookUpTablePointer(const uint32_t* table);

private:
    const uint32_t* m_pLookUpTable;
};

} // namespace RadarSDK
} // namespace Vesmar
