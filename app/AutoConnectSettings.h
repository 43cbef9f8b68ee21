// The auto-connect settings, read once when the main window is built.
#pragma once

#include <QString>
#include <QtGlobal>

struct tAutoConnectSettings
{
    QString configuredSerial; // empty: never connect by itself
    quint16 configuredTcpPort = 0;
};

// Fills `settings` from the file (last "tolvik_radar=" line wins; "#" lines are
// comments) and logs what it found. Returns false, logging why, when the file
// cannot be opened; `settings` then stays as it was.
bool readAutoConnectSettings(tAutoConnectSettings& settings, const QString& path);
