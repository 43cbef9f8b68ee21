// The scan drawing rule evaluated literally, for comparison with the station's
// drawing: a grid of sample values, sine and cosine for every write, then the
// grid turned into colours.
#pragma once

#include "capture/Spoke_m.h"

#include <QImage>

#include <cmath>
#include <vector>

// Draws a group of spokes the slow, literal way, as a yardstick for another drawing. Samples above
// 4 go into a 2048 by 2048 grid of values centred on (1024, 1024), azimuth 0 pointing up and
// angles growing clockwise. Where writes meet, the last one wins whatever its value, so the order
// of the spokes matters. Only the finished grid is turned into pixels.
inline QImage referenceDrawing(const SpokeGroup& spokes)
{
    std::vector<int> grid(2048 * 2048, 0);
    auto write = [&grid](int r, float phi, int v) {
        const double radians = double(phi) * (3.14159265358979323846 / 180.0);
        const float s = float(std::sin(radians));
        const float c = float(std::cos(radians));
        const long x = 1024 + std::lround(float(r) * s);
        const long y = 1024 - std::lround(float(r) * c);
        grid[size_t(y) * 2048 + size_t(x)] = v;
    };
    for (const Spoke_m& entry : spokes) {
        const unsigned az = Vesmar::RadarSDK::Spoke::SpokeWord(entry.spoke, 8) & 0x1FFFu;
        const float theta = float(az) * 360.0f / 4096.0f;
        for (int r = 0; r < 1024; ++r) {
            const uint8_t byte = entry.spoke.samples[r / 2];
            const int v = (r % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
            if (v <= 4)
                continue;
            if (r < 200) {
                write(r, theta, v);
            } else if (r < 600) {
                // Half of one azimuth step (360 / 4096 = 0.087890625 degrees) to either side; from
                // 600 on it is two thirds of a step plus the middle.
                write(r, theta - 0.0439453125f, v);
                write(r, theta + 0.0439453125f, v);
            } else {
                write(r, theta - 0.05859375f, v);
                write(r, theta, v);
                write(r, theta + 0.05859375f, v);
            }
        }
    }
    QImage image(2048, 2048, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x < 2048; ++x) {
            const int v = grid[size_t(y) * 2048 + size_t(x)];
            if (v > 4)
                image.setPixel(x, y, qRgba(0 * v / 15, 255 * v / 15, 0 * v / 15, 255));
        }
    return image;
}

