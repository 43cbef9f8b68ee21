// One spoke as the scan capture keeps it: the whole record by value, because
// the radar library's pointer is valid only during its callback.
#pragma once

#include <QRVClient/t9174Spoke.h>

#include <QVector>

#include <cstdint>

struct Spoke_m
{
    Vesmar::RadarSDK::Spoke::t9174Spoke spoke;
    // Carried with the spoke for whoever wants the range scale; the scan
    // image is drawn at one pixel per sample and does not use it.
    uint32_t m_PixelCellSize_mm = 0;
};

// The spokes of one antenna revolution, in arrival order.
using SpokeGroup = QVector<Spoke_m>;
