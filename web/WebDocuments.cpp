/*
 * Builds the web view's generated answers afresh on each call from the program's shared status,
 * alarm, capture and spoke objects. The state document extends the command port's JSON text, while
 * the target list is built as a JSON array from the records the caller passes. Metrics take two
 * steps: one function gathers the values and another turns any such list into text, so entries can
 * be added between them.
 */
#include "web/WebDocuments.h"

#include "alarms/MonotonicClock.h"
#include "alarms/tAlarmRecord.h"
#include "capture/CaptureHealth.h"
#include "cmdport/CommandDispatcher.h"
#include "cmdport/MyRadarCommandThread.h"
#include "cmdport/tRadarStatus.h"
#include "ownship/tOwnShipSource.h"
#include "web/tSpokeFeed.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QRVClient/tRadarEnums.h>

#include <cmath>

using Vesmar::RadarSDK::tTarget;

namespace WebDocuments {

namespace {

// A knot is 1852 m an hour, so 1 m/s is about 1.944 knots.
constexpr double kKnotsPerMetrePerSecond = 3600.0 / 1852.0;

QString stateName(uint32_t state)
{
    using namespace Vesmar::RadarSDK;
    if (state <= 17) {
        const auto value = eTargetState(state);
        // A value the enumeration lacks does not come back the same from the trip to an index and
        // back, so it ends as "unknown" instead of borrowing another state's name.
        if (EnumAtIndex(value, EnumToIndex(value)) == value)
            if (const char* name = EnumCName(value))
                return QString::fromLatin1(name);
    }
    return QStringLiteral("unknown");
}

} // namespace

QByteArray stateJson()
{
    QByteArray json = tOwnShipSource::WithOwnShip(CommandPort::stateJson(tRadarStatus::snapshot(),
                                                                          QDateTime::currentSecsSinceEpoch()),
                                                  SteadyClock()())
                          .toUtf8();
    const double heading = tSpokeFeed::instance().headingDegrees();
    const CaptureHealth& capture = CaptureHealth::instance();
    // The fields below are spliced in as text, each with a leading comma. This relies on the
    // document ending in its brace, with no newline after it, and already holding at least one
    // field.
    json.chop(1); // the closing brace
    json += ",\"heading_deg\":" + (heading < 0 ? QByteArray("null") : QByteArray::number(heading, 'f', 2));
    json += ",\"station_day\":\"" + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + '"';
    // Either counter going up changes the sum, so a failed capture is noticed as well as a stored
    // one. Only a difference from the last value seen has meaning.
    json += ",\"captures_revision\":" + QByteArray::number(capture.storedTotal() + capture.failedTotal());
    json += '}';
    return json;
}

QByteArray alarmsJson()
{
    return tAlarmRecord::instance().ToJson(QDateTime::currentSecsSinceEpoch()).toUtf8();
}

// Angles and speeds arrive in tenths: a bearing of 1234 becomes 123.4 degrees. A speed of 100 is
// 10 m/s or 19.438 knots, which is scaled to 194.38, rounded to 194 and written as 19.4. No
// targets give an empty array.
QByteArray targetsJson(const QVector<tTarget>& targets, const tOwnShipView& own)
{
    QJsonArray list;
    for (const tTarget& t : targets) {
        QJsonObject entry{
            {QStringLiteral("id"), t.serverID},
            {QStringLiteral("state"), stateName(t.state)},
            {QStringLiteral("range_m"), double(t.range_m)},
            {QStringLiteral("bearing_deg"), t.bearing_ddeg / 10.0},
            {QStringLiteral("course_deg"), t.course_ddeg / 10.0},
            {QStringLiteral("speed_kn"), qRound(t.speed_dmps / 10.0 * kKnotsPerMetrePerSecond * 10.0) / 10.0},
            {QStringLiteral("cpa_m"), double(t.cpa_m)},
            {QStringLiteral("tcpa_s"), t.tcpa_s},
        };
        double lat = 0;
        double lon = 0;
        // The position is worked out from the true bearing, not from the bearing_ddeg shown above.
        // When it cannot be had, both fields are left out, so a reader must not expect them.
        if (own.PositionOf(t.range_m, t.trueBearing_ddeg / 10.0, lat, lon)) {
            // Seven decimals of a degree are about a centimetre of latitude.
            entry.insert(QStringLiteral("lat"), std::round(lat * 1e7) / 1e7);
            entry.insert(QStringLiteral("lon"), std::round(lon * 1e7) / 1e7);
        }
        list.append(entry);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// The values are read one after another, not under one common lock, so related ones may differ by
// an event that fell in between. Metric keeps bare pointers: names and help texts must outlive the
// list, as the literals here do.
QVector<Metric> collectMetrics()
{
    const tSpokeFeed& feed = tSpokeFeed::instance();
    const CaptureHealth& capture = CaptureHealth::instance();
    const tAlarmRecord& alarms = tAlarmRecord::instance();
    return {
        {"radar_revolutions_stored_total", "Antenna revolutions stored as a pair of PNG files.", "counter",
         double(capture.storedTotal())},
        {"radar_captures_failed_total", "Revolutions whose capture files could not be stored.", "counter",
         double(capture.failedTotal())},
        {"radar_spokes_received_total", "Spokes received from the radar.", "counter", double(feed.spokesReceived())},
        {"radar_spokes_lost_total", "Spokes missing between the azimuths the radar delivered.", "counter",
         double(feed.spokesLost())},
        {"radar_command_clients_served_total", "Command-port clients accepted.", "counter",
         double(MyRadarCommandThread::clientsServed())},
        {"radar_web_viewers", "Browsers receiving the live picture now.", "gauge", double(feed.viewerCount())},
        {"radar_web_queued_spokes", "Spokes waiting to be sent to the viewers.", "gauge", double(feed.queuedSpokes())},
        {"radar_web_spokes_dropped_total", "Spokes not sent to a viewer that could not keep up.", "counter",
         double(feed.spokesDropped())},
        {"radar_alarms_active", "Alarms active now, acknowledged or not.", "gauge", double(alarms.Snapshot().size())},
        {"radar_alarms_unacknowledged", "Active alarms nobody has acknowledged yet.", "gauge",
         double(alarms.UnacknowledgedCount())},
        {"radar_health", "1 while the station is connected to its radar.", "gauge",
         tRadarStatus::snapshot().health ? 1.0 : 0.0},
    };
}

QByteArray metricsText(const QVector<Metric>& metrics)
{
    QByteArray text;
    for (const Metric& m : metrics) {
        // Name and help go out unescaped, so a help text must hold no line break or backslash.
        text += QByteArray("# HELP ") + m.name + ' ' + m.help + '\n';
        text += QByteArray("# TYPE ") + m.name + ' ' + m.type + '\n';
        // Seventeen digits carry a double exactly. The default of six would write 1234567 as
        // 1.23457e+06, and a growing counter would seem to stand still.
        text += QByteArray(m.name) + ' ' + QByteArray::number(m.value, 'g', 17) + '\n';
    }
    return text;
}

} // namespace WebDocuments
