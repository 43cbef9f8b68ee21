#pragma once

// On Linux without a display (no DISPLAY, no WAYLAND_DISPLAY) and with no
// platform chosen by QT_QPA_PLATFORM or "-platform", selects Qt's offscreen
// platform so the unattended service starts on a machine without a screen.
// Must run before the application object is created. Returns true when it chose
// offscreen.
bool selectHeadlessPlatformIfNeeded(int argc, char** argv);
