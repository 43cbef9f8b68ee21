/*
 * Gives each console palette its name, widget colours, style sheet, picture palette number and
 * overlay colours. StyleSheet derives its control and border shades from Background and Text,
 * apart from a fixed border at Night, so a change to a base colour carries through to the widgets.
 * The switches have no default; a value that matches no case gets the return after them.
 */
#include "console/tConsolePalette.h"

#include "display/tPaletteTable.h"

namespace ConsolePalette {

QString Name(eConsolePalette palette)
{
    switch (palette) {
    case eConsolePalette::Day: return QStringLiteral("Day");
    case eConsolePalette::Dusk: return QStringLiteral("Dusk");
    case eConsolePalette::Night: return QStringLiteral("Night");
    }
    return QString();
}

QColor Background(eConsolePalette palette)
{
    switch (palette) {
    case eConsolePalette::Day: return QColor(215, 215, 210);
    case eConsolePalette::Dusk: return QColor(45, 48, 52);
    case eConsolePalette::Night: return QColor(0, 0, 0);
    }
    return QColor(Qt::black);
}

QColor Text(eConsolePalette palette)
{
    switch (palette) {
    case eConsolePalette::Day: return QColor(10, 10, 10);
    case eConsolePalette::Dusk: return QColor(190, 190, 180);
    case eConsolePalette::Night: return QColor(150, 60, 0);
    }
    return QColor(Qt::white);
}

QString StyleSheet(eConsolePalette palette)
{
    const QColor back = Background(palette);
    const QColor text = Text(palette);
    // Controls a shade off the background, so that they read as controls
    // without lighting up the bridge.
    const QColor control = palette == eConsolePalette::Day ? back.lighter(110) : back.lighter(160);
    // darker(150) divides the brightness by 1.5, so Dusk's text at 190 gives a border near 127.
    // This shade also serves as disabled text and selection background, so it has to stay distinct
    // from the text colour.
    const QColor border = palette == eConsolePalette::Night ? QColor(70, 20, 0) : text.darker(150);
    const QString colours = QStringLiteral("background-color: %1; color: %2;").arg(back.name(), text.name());
    // %1 is the whole background and text pair, already ending in a semicolon, so another property
    // can follow it directly; %2 is text, %3 border and %4 control. tConsoleView is matched by
    // class name and consolePanel by object name, so renaming either elsewhere would lose its
    // colours here.
    return QStringLiteral("tConsoleView, QWidget#consolePanel { %1 }"
                          "QLabel, QGroupBox { color: %2; }"
                          "QGroupBox { border: 1px solid %3; margin-top: 8px; }"
                          "QGroupBox::title { subcontrol-origin: margin; left: 6px; }"
                          "QPushButton, QListWidget, QSlider, QComboBox { background-color: %4; color: %2; "
                          "border: 1px solid %3; }"
                          "QPushButton { padding: 3px 8px; }"
                          "QPushButton:disabled { color: %3; }"
                          // The style's own accents (a blue slider, a blue
                          // selection) would be the brightest thing on a
                          // dark bridge: drawn in the palette's colours.
                          "QListWidget, QComboBox { selection-background-color: %3; selection-color: %2; }"
                          "QMenu, QComboBox QAbstractItemView { %1 border: 1px solid %3; }"
                          "QMenu::item:selected { background-color: %3; }"
                          "QMenu::item:disabled { color: %3; }"
                          "QSlider::groove:horizontal { background: %4; border: 1px solid %3; height: 6px; }"
                          "QSlider::sub-page:horizontal { background: %3; }"
                          "QSlider::handle:horizontal { background: %2; border: 1px solid %3; width: 10px; "
                          "margin: -4px 0; }")
        .arg(colours, text.name(), border.name(), control.name());
}

// The result is a number in the picture's palette table. Day and Dusk are written as literals and
// must be kept in step with that table's order, while Night follows its constant.
int PicturePalette(eConsolePalette palette)
{
    switch (palette) {
    case eConsolePalette::Day: return 0;   // "Vesmar"
    case eConsolePalette::Dusk: return 2;  // "Green"
    case eConsolePalette::Night: return tPaletteTable::kNight;
    }
    return 0;
}

tOverlayColours OverlayColours(eConsolePalette palette)
{
    // Dusk shares the Day overlay colours; only Night has a set of its own.
    return palette == eConsolePalette::Night ? tOverlayColours::Night() : tOverlayColours::Day();
}

} // namespace ConsolePalette
