/*
 * Fills the 256 opaque colours once, at construction, and gives the base class a pointer to this
 * object's own array.
 */
#include "display/tNightColourTable.h"

#include <algorithm>

namespace {

uint32_t Rgb(int r, int g, int b)
{
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

int Brightness(uint32_t c)
{
    return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
}

} // namespace

tNightColourTable::tNightColourTable()
{
    uint32_t samples[16];
    samples[0] = Rgb(0, 0, 0);
    // Dark red to dim amber: red leads, green follows at a third, no blue.
    for (int s = 1; s < 16; ++s)
        samples[s] = Rgb(40 + s * 10, s * 6, 0);
    for (int level = 0; level < 16; ++level) {
        const uint32_t trail = level == 0 ? samples[0] : Rgb(12 + level * 3, 0, 0);
        for (int s = 0; s < 16; ++s) {
            uint32_t c = samples[s];
            if (level > 0) {
                // Sample 0 shows the trail; samples 1 to 6 yield only to a brighter one. At level
                // 15 the trail sums to 57, beating sample 1 (50 + 6 = 56) but not sample 2 (72).
                if (s == 0)
                    c = trail;
                else if (s < 7 && Brightness(trail) > Brightness(c))
                    c = trail;
            }
            m_table[level * 16 + s] = c;
        }
    }
    SetLookUpTablePointer(m_table);
}
