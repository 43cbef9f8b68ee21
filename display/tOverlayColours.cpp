#include "display/tOverlayColours.h"

tOverlayColours tOverlayColours::Day()
{
    tOverlayColours c;
    c.ring = QColor(190, 190, 150);
    c.scale = QColor(220, 220, 220);
    c.heading = QColor(255, 255, 255);
    c.track = QColor(80, 255, 80);
    c.danger = QColor(255, 40, 40);
    c.dangerFill = QColor(255, 40, 40, 90);
    // Orange and cyan, the two EBL/VRM colours mariners know.
    c.ebl[0] = QColor(255, 150, 0);
    c.ebl[1] = QColor(0, 230, 255);
    c.banner = QColor(255, 176, 0);
    return c;
}

tOverlayColours tOverlayColours::Night()
{
    // No blue at all and no channel near full: rings dimmest, the lines
    // the eye follows (heading, EBL/VRM, tracks) a step brighter, danger
    // the one clear red. The two EBL/VRM pairs stay apart by hue (orange,
    // olive amber) as well as by their dash patterns.
    tOverlayColours c;
    c.ring = QColor(100, 45, 0);
    c.scale = QColor(130, 60, 0);
    c.heading = QColor(170, 85, 0);
    c.track = QColor(150, 120, 0);
    c.danger = QColor(200, 0, 0);
    c.dangerFill = QColor(200, 0, 0, 70);
    c.ebl[0] = QColor(180, 70, 0);
    c.ebl[1] = QColor(120, 110, 0);
    // Still the brightest words on the picture, as a warning must be.
    c.banner = QColor(200, 115, 0);
    return c;
}

bool tOverlayColours::operator==(const tOverlayColours& other) const
{
    return ring == other.ring && scale == other.scale && heading == other.heading && track == other.track &&
           danger == other.danger && dangerFill == other.dangerFill && ebl[0] == other.ebl[0] &&
           ebl[1] == other.ebl[1] && banner == other.banner;
}
