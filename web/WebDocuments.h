// The web view's documents that are not files: the state (the command port's
// own JSON), the tracked targets and the Prometheus metrics.
#pragma once

#include "ownship/tOwnShipSource.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <QRVClient/tTargetTrackingRecords.h>

namespace WebDocuments {

// What "get radar.state" answers, and after its fields:
//   "heading_deg": own ship's heading from the spokes (null when unknown),
//   "station_day": the station's own day, "yyyy-MM-dd", that /api/captures
//                  lists without a date,
//   "captures_revision": changes whenever a capture is stored or fails, so a
//                  page fetches the capture list only when it did.
QByteArray stateJson();
// The same JSON as the command port's "get radar.alarms".
QByteArray alarmsJson();

// [{"id","state","range_m","bearing_deg","course_deg","speed_kn","cpa_m","tcpa_s"}, …],
// each followed by "lat" and "lon" while own ship's position is known.
QByteArray targetsJson(const QVector<Vesmar::RadarSDK::tTarget>& targets, const tOwnShipView& own);

// One metric of the exposition: name, help text, type and value.
struct Metric
{
    const char* name;
    const char* help;
    const char* type; // "counter" or "gauge"
    double value;
};

// The station's metrics now. Further subsystems add theirs to the list this
// builds (see the README for the names).
QVector<Metric> collectMetrics();
// The Prometheus text exposition format, version 0.0.4.
QByteArray metricsText(const QVector<Metric>& metrics);

} // namespace WebDocuments
