// The picture's own account of itself, drawn over it: when the video is not
// live the whole picture is dimmed and the reason is written across it, large
// enough to be read from the other side of the bridge.
#pragma once

#include "display/tVideoState.h"

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

class tVideoBanner
{
public:
    // Colour of the words across the picture, and of the dimming veil.
    static QColor TextColour() { return QColor(255, 176, 0); }
    static QColor VeilColour() { return QColor(0, 0, 0, 170); }

    // Dims `area` and writes the state across it; live video is left alone.
    // `colour`: the words' colour where the palette asks for another
    // (dimmer at night).
    static void Draw(QPainter& painter, const QRect& area, eVideoState state, const QColor& colour = TextColour());
    // A one-line remark in the picture's top left corner, in the banner's
    // colour, for a picture that is live but not all it seems.
    static void DrawNotice(QPainter& painter, const QRect& area, const QString& text,
                           const QColor& colour = TextColour());
};
