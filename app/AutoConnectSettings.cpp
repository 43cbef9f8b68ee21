/*
 * Reads the radar's serial and TCP port from the configuration file in a single pass, then hands
 * both over together and logs them. Locals collect the values, so a key missing from the file
 * overwrites the caller's old value with an empty serial or port 0.
 */
#include "app/AutoConnectSettings.h"

#include "app/Config.h"
#include "app/LogFile.h"

#include <QFile>
#include <QTextStream>

bool readAutoConnectSettings(tAutoConnectSettings& settings, const QString& path)
{
    QFile file(path);
    if (!openConfigFile(file)) {
        logLine(QStringLiteral("[AUTO]   Cannot open config: ") + path, true);
        return false;
    }
    QString serial;
    quint16 port = 0;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Both prefixes end in "=", so the first one found is the prefix's own and a later "="
        // stays in the value.
        const int equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1String("tolvik_radar="))) {
            serial = line.mid(equals + 1).trimmed();
        } else if (line.startsWith(QLatin1String("radar_tcp_port="))) {
            bool ok = false;
            const ushort value = line.mid(equals + 1).trimmed().toUShort(&ok, 10);
            // Text that is no number, or one beyond 16 bits such as 70000, gives 0, even after an
            // earlier good line.
            port = ok ? value : 0;
        }
    }
    settings.configuredSerial = serial;
    settings.configuredTcpPort = port;

    logLine(QString(), false);
    logLine(QStringLiteral("[APP]    [Radar CPP Server:]"), true);
    logLine(QString(), false);
    logLine(QStringLiteral("[AUTO]   tolvik_radar   = ") + serial, true);
    logLine(QStringLiteral("[AUTO]   radar_tcp_port = %1").arg(port), true);
    logLine(QStringLiteral("[AUTO]   config valid   = %1").arg(serial.isEmpty() ? QStringLiteral("false")
                                                                               : QStringLiteral("true")),
            true);
    return true;
}
