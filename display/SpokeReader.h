// How the station reads a radar spoke. Every consumer (main window, picture
// tabs, scan capture) goes through these so they all read the record alike.
#pragma once

#include <QRVClient/t9174Spoke.h>

#include <cstdint>

namespace SpokeReader {

using Vesmar::RadarSDK::Spoke::t9174Spoke;

// sampleCount clamped to what the 512-byte data area holds.
unsigned sampleCount(const t9174Spoke& spoke);
// Sample i (0 <= i < 1024): low nibble first.
unsigned sample(const t9174Spoke& spoke, unsigned index);
// Azimuth modulo one revolution (0..4095), and its half-resolution step (0..2047).
unsigned azimuth(const t9174Spoke& spoke);
unsigned azimuthStep(const t9174Spoke& spoke);
// Whether the radar gives own ship's heading with the spoke.
bool headingValid(const t9174Spoke& spoke);
// Own-ship heading in 1/4096 turn; 0 when the radar flags it invalid.
unsigned heading(const t9174Spoke& spoke);
double headingDegrees(const t9174Spoke& spoke);
// The spoke with its azimuth turned clockwise by `steps` in 1/4096 of a turn.
t9174Spoke turned(const t9174Spoke& spoke, unsigned steps);
// 2 x rangeFactor x rangeMultiplier.
uint32_t spokeRange_mm(const t9174Spoke& spoke);

// Range length of one sample in whole millimetres: (rangeMultiplier x
// rangeFactor) / (number of sample bytes). A spoke with fewer than two samples
// has no sample bytes and so no cell size: the result is then 0 and `valid`
// false, and callers skip such a spoke rather than divide by zero.
uint32_t cellSize_mm(const t9174Spoke& spoke, bool* valid = nullptr);

} // namespace SpokeReader
