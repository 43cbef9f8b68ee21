// Spokes and a main-window form for the picture tests.
#pragma once

#include "radarlink/tZoneOverlay.h"
#include "ui_GUIDemo.h"

#include <QRVClient/t9174Spoke.h>

#include <QMainWindow>

#include <cstring>
#include <memory>

namespace PictureTest {

using Vesmar::RadarSDK::Spoke::SetSpokeWord;
using Vesmar::RadarSDK::Spoke::t9174Spoke;

// A spoke of `samples` samples all of `value`, cell size rangeMultiplier x
// rangeFactor / (samples / 2) mm.
inline t9174Spoke MakeSpoke(unsigned azimuth, unsigned value, unsigned samples = 1024, unsigned rangeFactor = 100,
                            unsigned rangeMultiplier = 1000, int heading = -1)
{
    t9174Spoke spoke;
    std::memset(&spoke, 0, sizeof spoke);
    SetSpokeWord(spoke, 4, (rangeFactor << 16) | samples);
    const uint32_t headingBits = heading < 0 ? 0x80000000u : (uint32_t(heading) & 0x3FFF) << 16;
    SetSpokeWord(spoke, 8, headingBits | (azimuth & 0x1FFF));
    SetSpokeWord(spoke, 12, rangeMultiplier & 0xFFFF);
    std::memset(spoke.samples, int(value | (value << 4)), sizeof spoke.samples);
    return spoke;
}

// The main window's form on a plain window, as the picture tabs find it.
struct tForm
{
    tForm()
    {
        ui.setupUi(&window);
        ClearZoneOverlays(zones);
    }
    QMainWindow window;
    Ui::GUIDemo ui;
    tZoneOverlayTable zones{};
};

} // namespace PictureTest
