// The radar's controls as the Signal K Radar API names them: their schema
// (SI units: metres, radians, seconds), their values now, and a change a
// client asks for, checked whole before anything is sent to the radar.
#pragma once

#include "cmdport/tRadarStatus.h"
#include "signalk/tRadarReports.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Vesmar { namespace RadarSDK { class tImageClient; } }

namespace SignalKControls {

// What the controls are read from.
struct Context
{
    tRadarStatus status;
    tRadarReports::Snapshot reports;
};
Context current();

// The radar's ranges in metres, ascending (its range table, up to its
// largest range when it reported one).
QVector<int> supportedRanges(const Context& context);
// Sectors the radar can keep from transmitting into.
int noTransmitSectorCount(const Context& context);

// Control id to its definition, for "capabilities".
QJsonObject definitions(const Context& context);
// Control id to its value now.
QJsonObject values(const Context& context);
// The ids in the order the definitions list them.
QStringList ids(const Context& context);

// A change asked for, ready to go to the radar.
struct Change
{
    enum Kind {
        Power, Range, Gain, Sea, Rain, Ftc, InterferenceRejection, TargetBoost, NoiseRejection, GuardZone,
        NoTransmitSector
    };
    Kind kind = Power;
    QString id;
    bool automatic = false;
    bool enabled = false;
    int value = 0;      // power (1 standby, 2 transmit), metres, percent or level
    int index = 0;      // zone 0..1 or sector
    int startMetres = 0, endMetres = 0;
    int startDdeg = 0, endDdeg = 0; // from the bow, tenths of a degree
    // How the change reads in the log.
    QString text;
};

// The change `body` asks of control `id`; when it asks for nothing valid,
// `error` says what was wrong and nothing is to be changed.
struct Parsed
{
    bool ok = false;
    int status = 400;
    QString error;
    Change change;
};
Parsed parse(const QString& id, const QJsonValue& body, const Context& context);

// Sends the change through the same requests the command port makes.
void apply(const Change& change, Vesmar::RadarSDK::tImageClient* client);

} // namespace SignalKControls
