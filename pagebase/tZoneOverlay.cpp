#include "pagebase/tZoneOverlay.h"

void ClearZoneOverlays(tZoneOverlayTable& table)
{
    table.fill(tZoneOverlay());
}

void SetGuardZoneOverlay(tZoneOverlayTable& table, unsigned zone, bool enabled, uint32_t rangeStart,
                         uint32_t rangeEnd, unsigned bearing, unsigned width)
{
    if (zone > 1)
        return;
    const unsigned half = width / 2;
    int start = int(bearing) - int(half);
    if (bearing < half)
        start += 360;
    unsigned end = bearing + half;
    if (end >= 360)
        end -= 360;

    tZoneOverlay& entry = table[zone];
    entry.enabled = enabled ? 1 : 0;
    entry.rangeStart = rangeStart;
    entry.rangeEnd = rangeEnd;
    entry.startAngle = uint16_t(start);
    entry.endAngle = uint16_t(end);
    entry.fullCircle = width >= 360 ? 1 : 0;
    entry.outline = QColor(Qt::yellow);
    entry.fill = QColor(Qt::yellow);
    entry.fill.setAlpha(100);
}

void SetBlankingSectorOverlay(tZoneOverlayTable& table, unsigned sector, bool enabled, uint16_t startAngle,
                              uint16_t endAngle)
{
    if (sector > 5)
        return;
    tZoneOverlay& entry = table[kFirstBlankingOverlay + sector];
    entry.enabled = enabled ? 1 : 0;
    entry.rangeStart = 0;
    entry.rangeEnd = 100000000;
    entry.startAngle = startAngle;
    entry.endAngle = endAngle;
    entry.outline = QColor(Qt::gray);
    entry.fill = QColor(Qt::gray);
    entry.fill.setAlpha(100);
}

tZoneOverlay ZoneAsDrawn(const tZoneOverlay& zone, bool flashOn)
{
    if (!zone.alarm || !flashOn)
        return zone;
    tZoneOverlay drawn = zone;
    drawn.outline = QColor(Qt::red);
    drawn.fill = QColor(Qt::red);
    drawn.fill.setAlpha(160);
    return drawn;
}
