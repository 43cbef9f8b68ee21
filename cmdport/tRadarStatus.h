// The one process-wide record of the radar's state as the service reports it:
// to command-port clients and in the names of captured scans. The user-interface
// thread writes it; the command port and the scan composer read it. Every access
// holds the status lock, and nobody calls out while holding it.
#pragma once

#include <QMutex>
#include <QString>

class QObject;
namespace Vesmar { namespace RadarSDK { class tImageClient; } }

struct tRadarStatus
{
    bool health = false;
    QString serial;
    int power = 1;    // 0 off, 1 connect, 2 standby, 3 transmit
    int transmit = 0;
    int kick = 0;
    int rpm = 35;
    int range = 1852; // metres
    int gain = 50;    // percent
    int sea = 0;      // the radar's own 0..255 units
    int rain = 0;     // percent
    int ftc = 0;      // percent
    Vesmar::RadarSDK::tImageClient* imageClient = nullptr;
    // The scanner panel. The command port reaches it only through the
    // meta-object system (a blocking queued call by name), so it is held as a
    // plain QObject and the command port needs no knowledge of the panel.
    QObject* scannerPanel = nullptr;
    // Whether the radar is being recorded, and the recorder that the command
    // port asks (by name, like the panel) to start or stop.
    bool recording = false;
    QObject* recorder = nullptr;
    // A recording playing back as the radar, and where it stands (its own
    // time, UTC, ISO 8601; empty otherwise).
    bool playback = false;
    QString playbackTime;

    static tRadarStatus& instance();
    static QMutex& lock();
    // A copy of every field taken in one holding of the lock.
    static tRadarStatus snapshot();
};
