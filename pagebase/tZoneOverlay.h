// The guard zones and blanking sectors shaded over the radar pictures: one
// table of eight entries owned by the main window, written by the guard-zone
// and sector-blanking tabs, read by the picture frames (all on the
// user-interface thread, so no lock).
#pragma once

#include <QColor>

#include <array>
#include <cstdint>

struct tZoneOverlay
{
    uint8_t enabled = 0;
    uint32_t rangeStart = 0; // metres from own ship
    uint32_t rangeEnd = 0;
    uint16_t startAngle = 0; // whole degrees clockwise from the bow
    uint16_t endAngle = 0;   // the zone runs clockwise from start to end
    QColor outline = QColor::fromRgba(0);
    QColor fill = QColor::fromRgba(0);
    // A guard zone whose alarm is active flashes red until the alarm ends.
    uint8_t alarm = 0;
    // The zone goes all round own ship (360 degrees): a ring, whatever the
    // angles say (they are then equal).
    uint8_t fullCircle = 0;
};

constexpr int kZoneOverlayCount = 8;     // entries 0 and 1 guard zones, 2..7 blanking sectors 0..5
constexpr int kFirstBlankingOverlay = 2;
using tZoneOverlayTable = std::array<tZoneOverlay, kZoneOverlayCount>;

void ClearZoneOverlays(tZoneOverlayTable& table);
// Zone 0 or 1; other numbers are ignored. Bearing and width in whole degrees.
void SetGuardZoneOverlay(tZoneOverlayTable& table, unsigned zone, bool enabled, uint32_t rangeStart,
                         uint32_t rangeEnd, unsigned bearing, unsigned width);
// The zone as the pictures draw it now: a zone in alarm is red in the bright
// phase of the alarm flash, its own colours otherwise.
tZoneOverlay ZoneAsDrawn(const tZoneOverlay& zone, bool flashOn);
// Sector 0..5; other numbers are ignored. Angles already in 0..359.
void SetBlankingSectorOverlay(tZoneOverlayTable& table, unsigned sector, bool enabled, uint16_t startAngle,
                              uint16_t endAngle);
