// The colours of the operator's layer. By day the mariners' usual bright
// furniture over dark video; at night nothing but dim red and amber on
// black, so the picture does not spoil the watch's dark-adapted eyes.
#pragma once

#include <QColor>

struct tOverlayColours
{
    QColor ring;
    QColor scale;
    QColor heading;   // heading line, north mark, own ship
    QColor track;
    QColor danger;
    QColor dangerFill; // under a flashing dangerous symbol
    QColor ebl[2];
    QColor banner; // the words across a picture that is not live

    static tOverlayColours Day();
    static tOverlayColours Night();

    bool operator==(const tOverlayColours& other) const;
    bool operator!=(const tOverlayColours& other) const { return !(*this == other); }
};
