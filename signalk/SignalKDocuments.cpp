/*
 * Turns copies of the radar's status, its target list, the alarms and own ship's data into the
 * JSON objects a Signal K client reads. The functions keep no state between calls, so an answer is
 * as fresh as the arguments it was built from. The id made by radarId() ties the documents
 * together: it keys the radars list, heads the capabilities and, passed in by the caller, becomes
 * part of the notification paths. Angles that arrive in degrees or tenths of a degree leave in
 * radians, while latitude and longitude stay in degrees. compact() turns a finished object into
 * the bytes to send.
 */
#include "signalk/SignalKDocuments.h"

#include "alarms/tAlarmRecord.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtMath>

#include <cmath>

using Vesmar::RadarSDK::tTarget;

namespace SignalKDocuments {

const char* const kRadarApiVersion = "3.0.0";

namespace {

// The tracker's states (eTargetState) as the API's three.
QString targetStatus(uint32_t state)
{
    // A state above 3 falls to "lost", so a value the tracker adds later would be reported as a
    // lost target until it gets a case here.
    switch (state) {
    case 0:
    case 1: return QStringLiteral("tracking");
    case 2:
    case 3: return QStringLiteral("acquiring");
    default: return QStringLiteral("lost");
    }
}

// Builds the path from the kind of alarm and the digits that end its id: with radar "R1", a guard
// zone alarm whose id ends in 2 gets a path ending in "radar:R1:zone:2". Ids of the guard zone,
// dangerous target and lost target kinds therefore have to end in their number, or two such alarms
// would share a path.
QString notificationPath(const QString& radarId, const tAlarm& alarm)
{
    // Anchored at the end, so digits earlier in the id are passed over: "a1-23" yields 23. Being
    // static, the pattern is built once and reused.
    static const QRegularExpression number(QStringLiteral("(\\d+)$"));
    const QString n = number.match(alarm.id).captured(1);
    // This has to come before the switch, whose paths would otherwise carry an empty radar id. The
    // whole alarm id takes its place.
    if (radarId.isEmpty())
        return QStringLiteral("notifications.radar.%1").arg(alarm.id);
    switch (alarm.kind) {
    case eAlarmKind::GuardZone:
        return QStringLiteral("notifications.navigation.radarGuardZone.radar:%1:zone:%2").arg(radarId, n);
    case eAlarmKind::DangerousTarget:
        return QStringLiteral("notifications.navigation.closestApproach.radar:%1:target:%2").arg(radarId, n);
    case eAlarmKind::TargetLost:
        return QStringLiteral("notifications.navigation.radarTargetLost.radar:%1:target:%2").arg(radarId, n);
    // Kinds without a number of their own keep the full alarm id, which holds their paths apart.
    default:
        return QStringLiteral("notifications.radar.%1.%2").arg(radarId, alarm.id);
    }
}

// Sorts by kind alone, so acknowledging an alarm does not alter its state. A lost target is among
// the kinds that read "warn", as does a kind added without a case here.
QString notificationState(eAlarmKind kind)
{
    switch (kind) {
    case eAlarmKind::GuardZone:
    case eAlarmKind::DangerousTarget:
    case eAlarmKind::ConnectionLost:
    case eAlarmKind::VideoLost:
        return QStringLiteral("alarm");
    default:
        return QStringLiteral("warn");
    }
}

} // namespace

QString radarId(const QString& serial)
{
    // Trimming comes first so that outer spaces vanish instead of turning into underscores: " AB
    // 12/3 " becomes "AB_12_3". A serial of nothing but spaces ends up empty, which radars() and
    // notificationPath() treat as no radar.
    QString id = serial.trimmed();
    // isLetterOrNumber() also accepts accented letters and digits of other scripts, hence the
    // extra test that the character is below 128. Characters are replaced one for one, so the
    // length stays the same.
    for (QChar& c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return id;
}

QJsonObject discovery(const QString& host)
{
    const QJsonObject v1{{QStringLiteral("version"), QStringLiteral("1.7.0")},
                         {QStringLiteral("signalk-http"), QStringLiteral("http://%1/signalk/v1/api/").arg(host)},
                         {QStringLiteral("signalk-ws"), QStringLiteral("ws://%1/signalk/v1/stream").arg(host)}};
    // The v2 entry has its own HTTP root but names the same v1 stream as the entry above, so both
    // versions lead to one WebSocket address.
    const QJsonObject v2{{QStringLiteral("version"), QStringLiteral("2.0.0")},
                         {QStringLiteral("signalk-http"), QStringLiteral("http://%1/signalk/v2/api/").arg(host)},
                         {QStringLiteral("signalk-ws"), QStringLiteral("ws://%1/signalk/v1/stream").arg(host)}};
    return QJsonObject{
        {QStringLiteral("endpoints"), QJsonObject{{QStringLiteral("v1"), v1}, {QStringLiteral("v2"), v2}}},
        {QStringLiteral("server"), QJsonObject{{QStringLiteral("id"), QStringLiteral("radarstation")},
                                               {QStringLiteral("version"), QStringLiteral("1.0.0")}}}};
}

QJsonObject radarEntry(const SignalKControls::Context& context)
{
    QJsonObject entry{{QStringLiteral("name"), QStringLiteral("Radar %1").arg(context.status.serial)},
                      {QStringLiteral("brand"), QStringLiteral("Vesmar")},
                      // The radar maker's library does not say where the radar is on the network.
                      {QStringLiteral("radarIpAddress"), QStringLiteral("0.0.0.0")}};
    // The model is left out until the radar has reported its properties, so a client sees no key
    // rather than a made-up type.
    if (context.reports.haveProperties)
        entry.insert(QStringLiteral("model"), QStringLiteral("Type %1").arg(context.reports.properties.scannerType));
    return entry;
}

QJsonObject radars(const SignalKControls::Context& context)
{
    QJsonObject list;
    const QString id = radarId(context.status.serial);
    // Without health in the status, or without a usable id, the list stays an empty object. The
    // answer still has its version and "radars" keys, so a client can parse it the same way.
    if (context.status.health && !id.isEmpty())
        list.insert(id, radarEntry(context));
    return QJsonObject{{QStringLiteral("version"), QLatin1String(kRadarApiVersion)}, {QStringLiteral("radars"), list}};
}

QString legendColour(int value)
{
    // The web view's own palette: dark green through bright green to
    // yellow-white, nothing for 0.
    if (value <= 0)
        return QStringLiteral("#00000000");
    // Maps 1..15 onto a fraction up to 1. Red gets an extra ramp above 0.8, which starts at value
    // 13: value 12 has red 32, value 13 has 101. Value 15 comes to red 240, green 255, blue 110,
    // that is "#f0ff6eff".
    const double t = value / 15.0;
    const int r = int(std::lround(40 * t + (t > 0.8 ? 200 * (t - 0.8) * 5 : 0)));
    const int g = int(std::lround(90 + 165 * t));
    const int b = int(std::lround(50 + 60 * t));
    // Width 2 with a zero fill keeps a small component at two digits (3 becomes "03"), and the cap
    // at 255 keeps a value above 15 from producing three.
    return QStringLiteral("#%1%2%3ff")
        .arg(qMin(r, 255), 2, 16, QLatin1Char('0'))
        .arg(qMin(g, 255), 2, 16, QLatin1Char('0'))
        .arg(qMin(b, 255), 2, 16, QLatin1Char('0'));
}

QJsonObject capabilities(const SignalKControls::Context& context)
{
    // Has to be ascending and hold at least one range, because first() and last() are read below
    // as the smallest and largest.
    const QVector<int> ranges = SignalKControls::supportedRanges(context);
    QJsonArray rangeList;
    for (int r : ranges)
        rangeList.append(r);
    // Entries are added in order from 0, so a pixel's position in the array equals its sample
    // value.
    QJsonArray pixels;
    for (int v = 0; v < kPixelValues; ++v)
        pixels.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("normal")},
                                  {QStringLiteral("value"), v},
                                  {QStringLiteral("color"), legendColour(v)}});
    const int sectors = SignalKControls::noTransmitSectorCount(context);
    QJsonObject caps{{QStringLiteral("id"), radarId(context.status.serial)},
                     {QStringLiteral("make"), QStringLiteral("Vesmar")},
                     {QStringLiteral("serialNumber"), context.status.serial},
                     {QStringLiteral("supportedRanges"), rangeList},
                     {QStringLiteral("minRange"), ranges.first()},
                     {QStringLiteral("maxRange"), ranges.last()},
                     {QStringLiteral("spokesPerRevolution"), kSpokesPerRevolution},
                     {QStringLiteral("maxSpokeLength"), kMaxSpokeLength},
                     {QStringLiteral("pixelValues"), kPixelValues},
                     {QStringLiteral("hasDoppler"), false},
                     {QStringLiteral("hasDualRange"), false},
                     {QStringLiteral("noTransmitSectors"), sectors},
                     {QStringLiteral("legend"), QJsonObject{{QStringLiteral("pixels"), pixels}}},
                     {QStringLiteral("controls"), SignalKControls::definitions(context)},
                     {QStringLiteral("supportedFeatures"), QJsonArray{QStringLiteral("arpa"), QStringLiteral("guardZones")}}};
    if (context.reports.haveProperties)
        caps.insert(QStringLiteral("model"), QStringLiteral("Type %1").arg(context.reports.properties.scannerType));
    // The same figures where the developer documentation's manifest has them.
    caps.insert(QStringLiteral("characteristics"),
                QJsonObject{{QStringLiteral("maxRange"), ranges.last()},
                            {QStringLiteral("minRange"), ranges.first()},
                            {QStringLiteral("supportedRanges"), rangeList},
                            {QStringLiteral("spokesPerRevolution"), kSpokesPerRevolution},
                            {QStringLiteral("maxSpokeLength"), kMaxSpokeLength},
                            {QStringLiteral("hasDoppler"), false},
                            {QStringLiteral("hasDualRange"), false},
                            {QStringLiteral("noTransmitZoneCount"), sectors}});
    return caps;
}

QJsonObject target(const tTarget& t, const tOwnShipView& own)
{
    // Tenths of a degree to radians, rounded to six decimals when inserted: 900 is 90 degrees and
    // goes out as 1.570796.
    const double bearing = qDegreesToRadians(t.bearing_ddeg / 10.0);
    QJsonObject position{{QStringLiteral("bearing"), std::round(bearing * 1e6) / 1e6},
                         {QStringLiteral("distance"), double(t.range_m)}};
    double lat = 0;
    double lon = 0;
    // The position is worked out from the true bearing, not from the one sent as "bearing". When
    // PositionOf() returns false both keys are left out, so the zeros set above are not sent as a
    // place.
    if (own.PositionOf(t.range_m, t.trueBearing_ddeg / 10.0, lat, lon)) {
        // Seven decimals of a degree are about a centimetre of latitude.
        position.insert(QStringLiteral("latitude"), std::round(lat * 1e7) / 1e7);
        position.insert(QStringLiteral("longitude"), std::round(lon * 1e7) / 1e7);
    }
    QJsonObject out{{QStringLiteral("id"), t.serverID},
                    {QStringLiteral("status"), targetStatus(t.state)},
                    {QStringLiteral("position"), position},
                    {QStringLiteral("acquisition"), QStringLiteral("manual")}};
    // Motion is known once the tracker confirms it.
    if (t.state <= 1 || t.state == 3) {
        // States 0, 1 and 3 come here, so a target shown as "acquiring" has motion in state 3 but
        // not in state 2. A course of 450 goes out as 0.785398 and a speed of 52 as 5.2.
        out.insert(QStringLiteral("motion"),
                   QJsonObject{{QStringLiteral("course"), std::round(qDegreesToRadians(t.course_ddeg / 10.0) * 1e6) / 1e6},
                               {QStringLiteral("speed"), t.speed_dmps / 10.0}});
        // Closest approach follows from the motion, so it is sent under the same condition.
        out.insert(QStringLiteral("danger"), QJsonObject{{QStringLiteral("cpa"), double(t.cpa_m)},
                                                         {QStringLiteral("tcpa"), t.tcpa_s}});
    }
    return out;
}

QJsonObject targets(const QString& radarId, const QVector<tTarget>& list, const tOwnShipView& own)
{
    QJsonArray array;
    for (const tTarget& t : list)
        array.append(target(t, own));
    // The time is when this answer was built, one for the whole list, and says nothing of how old
    // a single target is.
    return QJsonObject{{QStringLiteral("radarId"), radarId},
                       {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("targets"), array}};
}

QMap<QString, QJsonObject> notifications(const QString& radarId, const QVector<tAlarm>& alarms)
{
    QMap<QString, QJsonObject> out;
    for (const tAlarm& alarm : alarms) {
        // Serves as both "createdAt" and "timestamp", so neither moves when the alarm is
        // acknowledged.
        const QString raised = alarm.raisedUtc.toString(Qt::ISODate);
        // Acknowledged (and so silenced) at the station only, where the watch
        // is: a Signal K client reads the acknowledgement but cannot give it.
        const QJsonObject status{{QStringLiteral("silenced"), alarm.acknowledged},
                                 {QStringLiteral("acknowledged"), alarm.acknowledged},
                                 {QStringLiteral("canSilence"), false},
                                 {QStringLiteral("canAcknowledge"), false},
                                 {QStringLiteral("canClear"), false}};
        // The path is the key, so of two alarms with the same path the later in the list replaces
        // the earlier. Acknowledging takes "sound" out of the method and leaves "visual".
        out.insert(notificationPath(radarId, alarm),
                   QJsonObject{{QStringLiteral("id"), alarm.id},
                               {QStringLiteral("state"), notificationState(alarm.kind)},
                               {QStringLiteral("method"), alarm.acknowledged
                                                              ? QJsonArray{QStringLiteral("visual")}
                                                              : QJsonArray{QStringLiteral("visual"), QStringLiteral("sound")}},
                               {QStringLiteral("message"), alarm.text},
                               {QStringLiteral("status"), status},
                               {QStringLiteral("createdAt"), raised},
                               {QStringLiteral("timestamp"), raised},
                               {QStringLiteral("data"), QJsonObject{{QStringLiteral("kind"), tAlarmRecord::KindName(alarm.kind)}}}});
    }
    return out;
}

QJsonObject notificationList(const QString& radarId, const QVector<tAlarm>& alarms)
{
    QJsonObject list;
    const QMap<QString, QJsonObject> all = notifications(radarId, alarms);
    // Takes the alarm's id back out of the value to use as the key, while the old key becomes
    // "path". An alarm replaced in notifications() is therefore missing here too.
    for (auto it = all.begin(); it != all.end(); ++it)
        list.insert(it.value().value(QStringLiteral("id")).toString(),
                    QJsonObject{{QStringLiteral("context"), QStringLiteral("vessels.self")},
                                {QStringLiteral("path"), it.key()},
                                {QStringLiteral("value"), it.value()}});
    return list;
}

QJsonObject features(bool enabled)
{
    // Stays an empty array when the APIs are off, so the "apis" key is present either way.
    QJsonArray apis;
    if (enabled)
        apis = QJsonArray{QStringLiteral("radar"), QStringLiteral("notifications")};
    return QJsonObject{{QStringLiteral("apis"), apis}, {QStringLiteral("plugins"), QJsonArray()}};
}

QJsonObject selfVessel(const tOwnShipView& own)
{
    // Taken once, so the samples of one answer share a single time stamp.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QString source = QStringLiteral("radarstation.") + tOwnShipView::SourceName(own.source);
    const auto sample = [&](const QJsonValue& value) {
        return QJsonObject{{QStringLiteral("value"), value},
                           {QStringLiteral("timestamp"), now},
                           {QStringLiteral("$source"), source}};
    };
    const double radiansPerDegree = M_PI / 180.0;
    QJsonObject navigation;
    // Both halves are needed, as a latitude alone places nothing. The test is whether a value is
    // present, so 0 on the equator still counts.
    if (own.lat_deg && own.lon_deg)
        navigation.insert(QStringLiteral("position"),
                          sample(QJsonObject{{QStringLiteral("latitude"), *own.lat_deg},
                                             {QStringLiteral("longitude"), *own.lon_deg}}));
    if (own.heading_deg)
        navigation.insert(QStringLiteral("headingTrue"), sample(*own.heading_deg * radiansPerDegree));
    if (own.cog_deg)
        navigation.insert(QStringLiteral("courseOverGroundTrue"), sample(*own.cog_deg * radiansPerDegree));
    // Knots to metres a second, a nautical mile being 1852 m: 10 knots become about 5.14.
    if (own.sog_kn)
        navigation.insert(QStringLiteral("speedOverGround"), sample(*own.sog_kn * 1852.0 / 3600.0));
    // The uuid is there even when nothing is known of own ship, whereas "navigation" is added once
    // it holds a value.
    QJsonObject vessel{{QStringLiteral("uuid"), QStringLiteral("urn:mrn:signalk:uuid:radarstation-self")}};
    if (!navigation.isEmpty())
        vessel.insert(QStringLiteral("navigation"), navigation);
    return vessel;
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace SignalKDocuments
