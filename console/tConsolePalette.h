// The console's three palettes, after the practice for bridge displays: by
// day dark text on a light grey; at dusk light grey on a dark grey; at night
// dark red and amber on black, nothing brighter than needed to be read. Each
// is a style sheet for the console's panel and the palette index for its
// picture.
#pragma once

#include "display/tOverlayColours.h"

#include <QColor>
#include <QString>

enum class eConsolePalette
{
    Day = 0,
    Dusk = 1,
    Night = 2,
};

namespace ConsolePalette {

QString Name(eConsolePalette palette);
// The panel's background and text colours.
QColor Background(eConsolePalette palette);
QColor Text(eConsolePalette palette);
QString StyleSheet(eConsolePalette palette);
// The picture's colour table (tPaletteTable's index) for the palette.
int PicturePalette(eConsolePalette palette);
// The operator's layer over the picture: night's own, day's otherwise.
tOverlayColours OverlayColours(eConsolePalette palette);

} // namespace ConsolePalette
