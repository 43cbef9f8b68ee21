// The Signal K documents that are answers to GET requests: discovery, the
// radars list, a radar's entry, its capabilities, its controls and its
// targets. Built from copies (status record, reports, target board), never
// from the window.
#pragma once

#include "alarms/tAlarm.h"
#include "ownship/tOwnShipSource.h"
#include "signalk/SignalKControls.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVector>

#include <QRVClient/tTargetTrackingRecords.h>

namespace SignalKDocuments {

// The Radar API version the answers conform to.
extern const char* const kRadarApiVersion;
// Spokes a revolution holds and samples a spoke holds, as the API sends them.
constexpr int kSpokesPerRevolution = 2048;
constexpr int kMaxSpokeLength = 1024;
constexpr int kPixelValues = 16;

// The radar's id: its serial with anything but letters, digits, '-' and '_'
// replaced by '_'; empty when there is no serial.
QString radarId(const QString& serial);

// `host` as the client named it ("address:port").
QJsonObject discovery(const QString& host);
QJsonObject radarEntry(const SignalKControls::Context& context);
QJsonObject radars(const SignalKControls::Context& context);
QJsonObject capabilities(const SignalKControls::Context& context);
// The colour of each of the 16 sample values, "#rrggbbaa".
QString legendColour(int value);

// One target as the API lists it; `ownLat`/`ownLon` NaN when own ship's
// position is not known.
// A target's position has its latitude and longitude while own ship's
// position is known.
QJsonObject target(const Vesmar::RadarSDK::tTarget& t, const tOwnShipView& own);
QJsonObject targets(const QString& radarId, const QVector<Vesmar::RadarSDK::tTarget>& list, const tOwnShipView& own);

// The station's alarms as Signal K notifications, path to value. Without a
// radar (none connected, so no id) an alarm still has a path: the loss of the
// radar is one of them.
QMap<QString, QJsonObject> notifications(const QString& radarId, const QVector<tAlarm>& alarms);
// The same as the Notifications API lists them: keyed by the alarm's id,
// each with its context and path.
QJsonObject notificationList(const QString& radarId, const QVector<tAlarm>& alarms);

// What a Signal K server lists as its features, for clients that look
// there before they look for a radar. `enabled` false asks for the APIs
// that are off: there are none.
QJsonObject features(bool enabled);
// Own ship in Signal K's full data model (radians, metres a second), with
// only what is known and fresh: a client reads it to place the radar.
QJsonObject selfVessel(const tOwnShipView& own);

QByteArray compact(const QJsonObject& object);

} // namespace SignalKDocuments
