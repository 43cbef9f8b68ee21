/*
 * Lends out a colour table that stays the caller's: a pointer must be set before GetColour, which
 * indexes it without a check of pointer or range.
 */
#include <QRVPPITM/tRadarColourLookUpTable.h>

namespace Vesmar {
namespace RadarSDK {

tRadarColourLookUpTable::tRadarColourLookUpTable()
    : m_pLookUpTable(nullptr)
{
}

uint32_t tRadarColourLookUpTable::GetColour(unsigned index) const
{
    return m_pLookUpTable[index];
}

const uint32_t* tRadarColourLookUpTable::GetLookUpTablePointer() const
{
    return m_pLookUpTable;
}

void tRadarColourLookUpTable::SetLookUpTablePointer(const uint32_t* table)
{
    m_pLookUpTable = table;
}

} // namespace RadarSDK
} // namespace Vesmar
